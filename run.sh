#!/usr/bin/env bash
# Installs what is missing, builds the program (no tests) Release into build/ and starts it.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/packages.sh
ensure_packages $BUILD_PACKAGES
build_release tolvex-mirrowind app_folder
exec build/tolvex-mirrowind "$@"
