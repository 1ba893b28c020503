#!/usr/bin/env bash
# Builds the project with sanitizers and runs the tests under them:
#   address  the whole suite under AddressSanitizer and UndefinedBehaviorSanitizer
#   thread   the job, download and command-line tests under ThreadSanitizer
#
#   scripts/check-sanitizers.sh [address|thread|all] [-j JOBS]
#
# Each kind builds in its own tree (build-asan/, build-tsan/) with the
# project's warnings as errors; any report fails the test it came from, and
# the script ends with 1 when a test failed.
set -euo pipefail

cd "$(dirname "$0")/.."
root=$PWD
kind=${1:-all}
jobs=$(nproc)
[[ ${2:-} == -j ]] && jobs=$3

# What ThreadSanitizer checks: the threads of the jobs and of the programs
# that run them (the rest has no threads of its own). The window tests are
# left out: a job's events reach a window as events allocated for Qt's
# event queue, whose locking ThreadSanitizer cannot see in an
# uninstrumented Qt, so every event would be reported.
thread_tests='Thread|Job|Download|Manager|Upload|Console|CommandLine|cli|classic|Vigil|StopEvent'
window_tests='window|ui'
# Window runs inside other suites (the unpacked package's window), by name.
window_cases='UnderAVirtualDisplay'

configure_and_build() {
    local tree=$1 sanitizers=$2
    if [[ ! -f $tree/CMakeCache.txt ]]; then
        cmake -S "$root" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTREL_BENCH=OFF \
            -DOSTREL_SANITIZE="$sanitizers" \
            ${CMAKE_CXX_COMPILER_LAUNCHER:+-DCMAKE_CXX_COMPILER_LAUNCHER=$CMAKE_CXX_COMPILER_LAUNCHER} >/dev/null
    fi
    ninja -C "$tree"
}

status=0
if [[ $kind == address || $kind == all ]]; then
    configure_and_build "$root/build-asan" address,undefined
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS=suppressions=$root/scripts/sanitizer-leaks.supp \
        ctest --test-dir "$root/build-asan" -j "$jobs" --output-on-failure || status=1
fi
if [[ $kind == thread || $kind == all ]]; then
    # The build runs some of its own programs, so the options hold for it too.
    export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$root/scripts/sanitizer-threads.supp
    configure_and_build "$root/build-tsan" thread
    ctest --test-dir "$root/build-tsan" -j "$jobs" -R "$thread_tests" -LE "$window_tests" -E "$window_cases" \
        --output-on-failure || status=1
fi
exit $status
