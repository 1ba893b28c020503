#!/usr/bin/env bash
# Fails, naming each file, when a C++ source of the product folders differs
# from what clang-format makes of it (.clang-format at the root).
#   scripts/check-format.sh          check
#   scripts/check-format.sh --fix    format them in place
set -euo pipefail
cd "$(dirname "$0")/.."
folders=(core settings serial formats package journal link jobs app ui automation classic tester sim)
mapfile -t files < <(git ls-files -- "${folders[@]/%//*.cpp}" "${folders[@]/%//*.h}" 2>/dev/null ||
                     find "${folders[@]}" -name '*.cpp' -o -name '*.h')
if [[ ${1:-} == --fix ]]; then
    clang-format -i "${files[@]}"
    exit 0
fi
clang-format --dry-run --Werror "${files[@]}"
