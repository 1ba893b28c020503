#!/usr/bin/env bash
# Builds the programs and makes the Debian package build/ostrel_<version>_<arch>.deb.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${OSTREL_BUILD_DIR:-build}
[ -f "$build/CPackConfig.cmake" ] || scripts/setup.sh
cmake --build "$build"
(cd "$build" && cpack -G DEB)
ls "$build"/ostrel_*.deb
