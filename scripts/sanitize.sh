#!/usr/bin/env bash
# The layers below the desktop once more, built with AddressSanitizer and
# UndefinedBehaviorSanitizer, and their tests run.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DTOLVEX_WITH_QT=OFF -DTOLVEX_SANITIZE=ON >/dev/null
cmake --build build/sanitize -j2
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/sanitize --output-on-failure -j2
