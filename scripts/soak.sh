#!/bin/sh
# Downloads in a row into ostrel-sim under line faults, with and without
# -Verify, through the automation server; writes the table to bench/SOAK.md.
#
#   scripts/soak.sh [RUNS [BUILD_DIR]]     (200 downloads per mode by default)
set -eu
cd "$(dirname "$0")/.."
runs=${1:-200}
build=${2:-build}
ninja -C "$build" ostrel ostrel-sim
exec dbus-run-session -- /usr/bin/python3 bench/soak/soak.py --runs "$runs" --build "$build"
