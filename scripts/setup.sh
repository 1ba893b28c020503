#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12, then configures and
# builds into build/. Safe to run again: it installs only what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev libminizip-dev zlib1g-dev libgtest-dev libgmock-dev libbenchmark-dev libsqlite3-dev
  dbus dbus-x11 xvfb xauth libglib2.0-bin
  fonts-dejavu-core fonts-wqy-zenhei
  python3-serial python3-dbus python3-gi
  shared-mime-info xdg-utils dpkg-dev lintian clang-format
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
fi

build=${OSTREL_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${OSTREL_BUILD_TYPE:-RelWithDebInfo}
cmake --build "$build"
