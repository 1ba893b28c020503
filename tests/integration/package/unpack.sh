#!/bin/sh
# Makes the Debian package from the build tree BUILD and unpacks it as a
# user would look at it: DIR/debs holds the .deb, DIR/root its files.
set -eu
build=$1
dir=$2
rm -rf "$dir"
mkdir -p "$dir/debs"
if ! (cd "$build" && cpack -G DEB -B "$dir/debs" >"$dir/cpack.log" 2>&1); then
  cat "$dir/cpack.log"
  exit 1
fi
dpkg -x "$dir"/debs/ostrel_*.deb "$dir/root"
