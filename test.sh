#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: unit, integration, UI and
# end-to-end through CTest, then the sanitizer build and the fuzz targets.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/packages.sh
ensure_packages $BUILD_PACKAGES $TEST_PACKAGES
build_release
ctest --test-dir build --output-on-failure -j2
scripts/sanitize.sh
scripts/fuzz.sh
