#!/usr/bin/env bash
# The connection history window, offscreen: opening a log of LINES lines (time until the
# loading panel is hidden and until the first rows are drawn, longest pause of the window's
# thread, a scroll through the table, peak RSS), then RATE requests a second arriving live
# for SECONDS (longest pause of the window's thread).
# Usage: bench/history.sh [LINES] [RATE] [SECONDS]   (1000000 1000 10 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
lines=${1:-1000000}
rate=${2:-1000}
seconds=${3:-10}

. scripts/packages.sh
ensure_packages $BUILD_PACKAGES

cmake -S . -B build-bench-history -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DTOLVEX_BENCH=ON >/dev/null
cmake --build build-bench-history -j2 --target history_bench >/dev/null
build-bench-history/bench/history_bench "$lines" "$rate" "$seconds"
