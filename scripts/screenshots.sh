#!/usr/bin/env bash
# Takes pictures of the windows under a virtual X display, into
# build/screenshots/ (or the folder given): ostrel's (every page, a download
# running against ostrel-sim and the same download passed, a "-C 2" run with
# its per-port list, a prompt, the splash, About and the tray menu) and
# ostrel-classic's (every page, the Remote page, a download, a "-C 2" run,
# About and the splash).
# Usage: scripts/screenshots.sh [output-dir]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${OSTREL_BUILD_DIR:-build}
out=$(realpath -m "${1:-$build/screenshots}")
ninja -C "$build" ostrel_window_screenshots classic_window_screenshots >/dev/null
mkdir -p "$out"
xvfb-run -a -s "-screen 0 1024x768x24" "$build/bin/ostrel_window_screenshots" "$out"
xvfb-run -a -s "-screen 0 1024x768x24" "$build/bin/classic_window_screenshots" "$out"
