#!/usr/bin/env bash
# Takes pictures of ostrel's window under a virtual X display: every page, a
# download running against ostrel-sim, a prompt, the splash, About and the
# tray menu, into build/screenshots/ (or the folder given).
# Usage: scripts/screenshots.sh [output-dir]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${OSTREL_BUILD_DIR:-build}
out=$(realpath -m "${1:-$build/screenshots}")
ninja -C "$build" ostrel_window_screenshots >/dev/null
mkdir -p "$out"
xvfb-run -a -s "-screen 0 1024x768x24" "$build/bin/ostrel_window_screenshots" "$out"
