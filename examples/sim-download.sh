#!/usr/bin/env bash
# Downloads a file into a simulated module through the automation server,
# from any folder: starts ostrel-sim, maps COM7 to it in a module directory
# of its own (OSTREL_HOME; your Ostrel.ini and Ports.ini stay untouched),
# registers the server on a private session bus, where the bus starts it
# when examples/download.py asks, and prints the result line.
#
#   examples/sim-download.sh [DIRECTORY FILE]
#
# Without arguments it downloads the sample package that comes with the
# programs. The programs are taken from the build tree beside this script,
# else from the PATH (the installed package); OSTREL_BIN names another
# folder. Exits as download.py does: 0 on success, 1 when the download
# failed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=${OSTREL_BIN:-}
if [ -z "$bin" ]; then
  if [ -x "$here/../build/bin/ostrel" ]; then bin=$(cd "$here/../build/bin" && pwd)
  else bin=$(dirname "$(command -v ostrel)"); fi
fi
# The builtin archive and the sample live beside a program of the build
# tree, under <prefix>/share/ostrel when installed.
data="$bin"
[ -f "$data/builtins.qpf" ] || data="$(dirname "$bin")/share/ostrel"
directory=${1:-$data/sample}
file=${2:-sample.qpk}

scratch=$(mktemp -d)
sim_pid=""
cleanup() {
  if [ -n "$sim_pid" ]; then kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT
export OSTREL_HOME="$scratch/home" XDG_DATA_HOME="$scratch/data"
mkdir -p "$OSTREL_HOME" "$XDG_DATA_HOME"
ln -s "$data/builtins.qpf" "$OSTREL_HOME/builtins.qpf"

# A module whose boot ROM takes the builtin downloader; the simulator
# announces its port on its first line.
coproc SIM { exec "$bin/ostrel-sim" --personality boot-rom --family 8 --builtins "$data/builtins.qpf"; }
sim_pid=$SIM_PID
read -r ready <&"${SIM[0]}"
printf '[Ports]\nCOM7=%s\n' "${ready##* listening on }" > "$OSTREL_HOME/Ports.ini"

# The activation file goes under XDG_DATA_HOME, where the private bus looks.
"$bin/ostrel" -Console -regserver >/dev/null 2>&1
status=0
dbus-run-session -- /usr/bin/python3 "$here/download.py" 7 "$directory" "$file" || status=$?
exit "$status"
