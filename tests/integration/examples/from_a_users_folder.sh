#!/bin/sh
# Runs a command from a fresh folder, twice in a row (a second run finds
# nothing left behind by the first), and removes the folder afterwards.
set -eu
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cd "$folder"
for run in 1 2; do
  output=$("$@" 2>"$folder/errors.txt") || { cat "$folder/errors.txt" >&2; echo "run $run failed: $output" >&2; exit 1; }
  case "$output" in
    *"Process successful"*) ;;
    *) echo "run $run printed no success: $output" >&2; exit 1 ;;
  esac
done
[ "$(ls -A "$folder")" = "errors.txt" ] || { echo "left in the folder: $(ls -A "$folder")" >&2; exit 1; }
