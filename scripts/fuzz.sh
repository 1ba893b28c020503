#!/usr/bin/env bash
# Builds every libFuzzer target (clang, ASan and UBSan over all the code a
# target reaches) and runs each for a while on a corpus seeded from the
# tests. A crash, leak or undefined behaviour stops that target; its input
# is kept in build-fuzz/findings/<target>/ and the script ends with 1.
#
#   scripts/fuzz.sh [-t SECONDS] [-n RUNS] [-j JOBS] [TARGET...]
#
# -t: time per target (default 60); -n: stop a target after this many
# executions instead, shared among its jobs; -j: parallel fuzzing jobs per
# target (default 1). Without TARGETs every target runs. Several instances
# may run at once on different targets. The table at the end gives the
# executions and the corpus size of each; each table is also added to
# build-fuzz/campaign.log, so the runs of a campaign can be summed.
set -euo pipefail
shopt -s nullglob

cd "$(dirname "$0")/.."
root=$PWD
build=$(realpath -m "${OSTREL_FUZZ_BUILD:-$root/build-fuzz}")  # the jobs run in a folder of their own
seconds=60
runs=
jobs=1
while getopts "t:n:j:h" flag; do
    case $flag in
        t) seconds=$OPTARG ;;
        n) runs=$OPTARG ;;
        j) jobs=$OPTARG ;;
        *) sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
    esac
done
shift $((OPTIND - 1))

# Seeds: the test files of each reader, plus fuzz/seeds/<target>/.
declare -A test_seeds=(
    [fuzz_eeprom_parser]=tests/unit/formats/e2p
    [fuzz_package_parser]=tests/unit/package-lang/cases
)

if [[ ! -f $build/CMakeCache.txt ]]; then
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DOSTREL_FUZZ=ON -DOSTREL_BENCH=OFF ${CMAKE_CXX_COMPILER_LAUNCHER:+-DCMAKE_CXX_COMPILER_LAUNCHER=$CMAKE_CXX_COMPILER_LAUNCHER} >/dev/null
fi
flock "$build/.fuzz-build.lock" ninja -C "$build" fuzz_all >/dev/null

targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
    mapfile -t targets < <(find "$build/fuzz" -maxdepth 1 -type f -executable -name 'fuzz_*' -printf '%f\n' | sort)
fi

status=0
summary=()
for target in "${targets[@]}"; do
    corpus=$build/corpus/$target
    findings=$build/findings/$target
    mkdir -p "$corpus" "$findings"
    for seeds in "${test_seeds[$target]:-}" "fuzz/seeds/$target"; do
        [[ -n $seeds && -d $seeds ]] && cp -n "$seeds"/* "$corpus"/ 2>/dev/null || true
    done
    log=$build/findings/$target.log
    limit=(-max_total_time="$seconds")
    [[ -n $runs ]] && limit=(-runs="$(((runs + jobs - 1) / jobs))")
    echo "fuzzing $target for ${runs:-${seconds}s}${runs:+ executions}"
    parallel=()
    [[ $jobs -gt 1 ]] && parallel=(-jobs="$jobs" -workers="$jobs")
    # Parallel jobs log to fuzz-<n>.log in the current directory: one of
    # the target's own, so that instances running at once keep theirs apart.
    jobs_dir=$build/fuzz-jobs/$target
    rm -rf "$jobs_dir"
    mkdir -p "$jobs_dir"
    # libFuzzer ends with 72 when interrupted (Ctrl-C): not a fault, and
    # the executions so far still count.
    outcome=0
    (cd "$jobs_dir" && "$build/fuzz/$target" "$corpus" "${limit[@]}" "${parallel[@]}" \
        -print_final_stats=1 -artifact_prefix="$findings/" >"$log" 2>&1) || outcome=$?
    if [[ $outcome -eq 72 ]]; then
        echo "  $target interrupted"
    elif [[ $outcome -ne 0 ]]; then
        status=1
        echo "  $target FOUND A FAULT: see $log, $jobs_dir/ and $findings/"
    fi
    # With parallel jobs the main log repeats each job's log, so the jobs'
    # own logs alone are counted.
    counted=("$log")
    [[ $jobs -gt 1 ]] && counted=("$jobs_dir"/fuzz-*.log)
    executed=$(cat "${counted[@]}" | grep -o 'stat::number_of_executed_units: *[0-9]*' |
               awk '{sum += $2} END {print sum + 0}' || true)
    summary+=("$(printf '%-30s %12s %8s' "$target" "$executed" "$(ls "$corpus" | wc -l)")")
done

{
    printf '%-30s %12s %8s\n' target executions corpus
    printf '%s\n' "${summary[@]}"
} | tee -a "$build/campaign.log"
exit $status
