#!/usr/bin/env bash
# Sets up and builds, then runs ostrel without windows in a scratch module
# directory and prints the settings file it stored.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build=${OSTREL_BUILD_DIR:-build}

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

OSTREL_HOME="$home" "$build/bin/ostrel" -Console -r 460800 -COM COM7 -e "a.e2p;b.e2p" -L 0x10000
echo "--- $home/Ostrel.ini"
cat "$home/Ostrel.ini"
