#!/usr/bin/env bash
# Builds the Debian package into build/package/: installs what is missing, builds the program
# without the tests, and lets CPack make tolvex-mirrowind_<version>_<architecture>.deb.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
ensure_packages $BUILD_PACKAGES $PACKAGE_PACKAGES
cmake -S . -B build/package -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build/package -j2
(cd build/package && cpack >/dev/null)
ls build/package/tolvex-mirrowind_*_"$(dpkg --print-architecture)".deb
