#!/usr/bin/env bash
# Sets up and builds, then downloads the sample package into a simulated
# module: ostrel-sim serves the module on a local port, a scratch module
# directory maps COM1 to it, and ostrel runs without windows. Prints the
# result line and where the simulated flash image was written.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build=$(realpath "${OSTREL_BUILD_DIR:-build}")

home=$(mktemp -d)
sim_pid=""
cleanup() {
  if [ -n "$sim_pid" ]; then kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; fi
  rm -rf "$home"
}
trap cleanup EXIT

out="$home/out"
mkdir -p "$out"
ln -s "$build/bin/builtins.qpf" "$home/builtins.qpf"

# A module whose boot ROM takes the builtin downloader; the simulator
# announces its port on its first line.
coproc SIM { exec "$build/bin/ostrel-sim" --personality boot-rom --family 8 \
  --builtins "$build/bin/builtins.qpf" --output-dir "$out"; }
sim_pid=$SIM_PID
read -r ready <&"${SIM[0]}"
url=${ready##* listening on }
printf '[Ports]\nCOM1=%s\n' "$url" > "$home/Ports.ini"
echo "simulated module on $url"

OSTREL_HOME="$home" "$build/bin/ostrel" -Console -NoBanner -NoWarnings -COM COM1 \
  -PATH "$build/bin/sample" -BIN sample.qpk -AutoStart 2> "$home/ostrel.log" || true
grep -v '^[0-9][0-9]:' "$home/ostrel.log" || true

# The simulator writes its flash image as it ends.
kill "$sim_pid"
wait "$sim_pid" 2>/dev/null || true
sim_pid=""
mkdir -p "$build/demo"
cp "$out/module0.flash.bin" "$build/demo/flash.bin"
echo "simulated flash image: $build/demo/flash.bin"
