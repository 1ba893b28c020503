#!/usr/bin/env bash
# Takes a picture of the tamsic window under a virtual X display, with COM1
# mapped to a simulated modem so that the window comes up connected.
# Usage: scripts/screenshot-tamsic.sh [output.png]   (default build/tamsic.png)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${OSTREL_BUILD_DIR:-build}
out=$(realpath -m "${1:-$build/tamsic.png}")
for program in tamsic ostrel-sim; do
  [ -x "$build/bin/$program" ] || { echo "$build/bin/$program is missing: build it first" >&2; exit 1; }
done

home=$(mktemp -d)
sim_pid=""
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  rm -rf "$home"
}
trap cleanup EXIT

"$build/bin/ostrel-sim" --personality modem >"$home/sim.out" &
sim_pid=$!
url=""
for _ in $(seq 100); do
  url=$(sed -n 's/^ostrel-sim: module 0 listening on \(rfc2217:.*\)$/\1/p' "$home/sim.out")
  [ -n "$url" ] && break
  sleep 0.1
done
[ -n "$url" ] || { echo "ostrel-sim did not start" >&2; exit 1; }
printf '[Ports]\nCOM1=%s\n' "$url" >"$home/Ports.ini"

rm -f "$out"
OSTREL_HOME="$home" XDG_STATE_HOME="$home/state" TAMSIC_SCREENSHOT="$out" \
  xvfb-run -a -s "-screen 0 1024x768x24" "$build/bin/tamsic" || true
[ -s "$out" ] || { echo "no picture was written" >&2; exit 1; }
echo "$out"
