#!/usr/bin/env bash
# Installs what is missing, builds Release into build/ and starts the program.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/packages.sh
ensure_packages $BUILD_PACKAGES
build_release
exec build/tolvex-mirrowind "$@"
