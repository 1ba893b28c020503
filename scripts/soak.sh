#!/bin/sh
# Downloads in a row into ostrel-sim under line faults, with and without
# -Verify, through the automation server; writes the table to bench/SOAK.md.
#
#   scripts/soak.sh [RUNS [BUILD_DIR [SOAK_OPTION]...]]   (200 downloads per mode by default)
#
# SOAK_OPTION: --line-rate paces the line; --output FILE writes the table there.
set -eu
cd "$(dirname "$0")/.."
runs=${1:-200}
build=${2:-build}
[ $# -gt 2 ] && shift 2 || set --
ninja -C "$build" ostrel ostrel-sim
exec dbus-run-session -- /usr/bin/python3 bench/soak/soak.py --runs "$runs" --build "$build" "$@"
