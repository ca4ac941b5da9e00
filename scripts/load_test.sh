#!/bin/sh
# Runs the test suites of built folders several times while the processors
# they run on are loaded to three times their number, and reports every test
# that failed, with the runs it failed in (and, for a test that runs a whole
# suite, the cases that failed): a test that passes only on a quiet machine
# shows here.
#
#   scripts/load_test.sh [-n RUNS] [-c CPUS] [-f FACTOR] [-j JOBS] [-t SECONDS]
#                        [-R REGEX] [-E REGEX] [-o FOLDER] [BUILD_FOLDER...]
#
#   -n RUNS      runs of each folder's suite (5)
#   -c CPUS      keep the load and the tests to these processors, as taskset
#                takes them (0,1 or 4-7); all of them by default. On a shared
#                machine this keeps the load off the others' processors.
#   -f FACTOR    busy workers per processor (3)
#   -j JOBS      tests run at once (the number of processors used)
#   -t SECONDS   a test's time limit (900)
#   -R, -E       only the tests matching, or all but those (ctest's -R, -E)
#   -o FOLDER    the runs' logs (build-load in the repository)
#   BUILD_FOLDER the built folders whose suites run (the repository's build,
#                build-asan and build-tsan, those of them that exist)
#
# The load is stress-ng's processor workers (installed by scripts/setup.sh),
# or busy shell loops where stress-ng is missing. Status 1 when a test failed
# in any run, 2 on bad use.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)

usage() {
    sed -n '2,/^set -eu/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'
}

runs=5 cpus='' factor=3 jobs='' limit=900 include='' exclude='' out="$root/build-load"
while getopts "n:c:f:j:t:R:E:o:h" option; do
    case $option in
    n) runs=$OPTARG ;;
    c) cpus=$OPTARG ;;
    f) factor=$OPTARG ;;
    j) jobs=$OPTARG ;;
    t) limit=$OPTARG ;;
    R) include=$OPTARG ;;
    E) exclude=$OPTARG ;;
    o) out=$OPTARG ;;
    h) usage; exit 0 ;;
    *) usage >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
for number in "$runs" "$factor" "$limit" ${jobs:+"$jobs"}; do
    case $number in
    '' | *[!0-9]* | 0) echo "load_test: $number is not a count" >&2; exit 2 ;;
    esac
done

if [ $# -eq 0 ]; then
    for folder in "$root/build" "$root/build-asan" "$root/build-tsan"; do
        if [ -f "$folder/CTestTestfile.cmake" ]; then set -- "$@" "$folder"; fi
    done
fi
[ $# -gt 0 ] || { echo "load_test: no built folder (build, build-asan or build-tsan) to test" >&2; exit 2; }
for folder in "$@"; do
    [ -f "$folder/CTestTestfile.cmake" ] || { echo "load_test: $folder holds no built tests" >&2; exit 2; }
done

# Everything started here runs on the chosen processors; nproc counts those.
pin=
if [ -n "$cpus" ]; then
    taskset -c "$cpus" true 2>/dev/null || { echo "load_test: taskset refuses the processors $cpus" >&2; exit 2; }
    pin="taskset -c $cpus"
fi
cores=$($pin nproc)
jobs=${jobs:-$cores}
workers=$((cores * factor))

# The tests' environment, as scripts/test.sh gives it.
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$root/scripts/tsan_suppressions.txt}"
export CTEST_OUTPUT_ON_FAILURE=1

# failed_cases SUITE LOG: the cases of SUITE that GoogleTest's output in LOG
# shows failing, and those it started but never ended (a crash, an abort).
failed_cases() {
    awk -v suite="$1." '
        $1 == "[" && $3 == "]" && index($4, suite) == 1 {
            name = $4
            sub(/,$/, "", name)
            if ($2 == "RUN") started[name] = 1
            else if ($2 == "OK" || $2 == "SKIPPED") delete started[name]
            else if ($2 == "FAILED") { failed[name] = 1; delete started[name] }
        }
        END {
            for (c in failed) list = list (list == "" ? "" : " ") c
            for (c in started) list = list (list == "" ? "" : " ") c " (did not end)"
            print (list == "" ? "no case named" : list)
        }' "$2"
}

mkdir -p "$out"
failures="$out/failures.txt"
: >"$failures"

# The load: started once, ended (only what was started here) on any exit.
load_pids=
stop_load() {
    for pid in $load_pids; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in $load_pids; do
        wait "$pid" 2>/dev/null || true
    done
    load_pids=
}
trap 'stop_load' EXIT
trap 'exit 130' INT TERM
if command -v stress-ng >/dev/null 2>&1; then
    $pin stress-ng --cpu "$workers" --quiet &
    load_pids=$!
    load_kind="stress-ng, $workers processor workers"
else
    i=0
    while [ $i -lt "$workers" ]; do
        $pin sh -c 'while :; do :; done' &
        load_pids="$load_pids $!"
        i=$((i + 1))
    done
    load_kind="$workers busy shell loops"
fi
echo "load_test: $load_kind on processors ${cpus:-all} ($cores of them), $jobs tests at once, $runs runs of: $*"

run=1
while [ "$run" -le "$runs" ]; do
    for folder in "$@"; do
        log="$out/$(basename "$folder")-run$run.log"
        start=$(date +%s)
        # A failed suite is read from its log below.
        # shellcheck disable=SC2086
        (cd "$folder" && $pin ctest -j "$jobs" --timeout "$limit" ${include:+-R "$include"} \
            ${exclude:+-E "$exclude"}) >"$log" 2>&1 || true
        seconds=$(($(date +%s) - start))
        # ctest's closing list: "<number> - <test> (<why>)", one a line.
        sed -n '/^The following tests FAILED:/,$p' "$log" |
            sed -n 's/^[[:space:]]*[0-9][0-9]* - \(.*\) (\([^)]*\))[[:space:]]*$/\1\t\2/p' |
            while IFS="$(printf '\t')" read -r test why; do
                # A test that runs a whole suite ("<suite>.*") names the
                # cases that failed, or the one that ended its process.
                case $test in
                *'.*') why="$why: $(failed_cases "${test%.\*}" "$log")" ;;
                esac
                printf '%s\t%s\t%s\t%s\n' "$folder" "$test" "$run" "$why" >>"$failures"
            done
        summary=$(grep -E '^[0-9]+% tests passed' "$log" || echo "no summary (see $log)")
        # The machine's load averages (1, 5, 15 minutes) as the run ends.
        load=$(cut -d ' ' -f 1-3 /proc/loadavg 2>/dev/null || echo unknown)
        echo "load_test: $folder run $run: $summary, ${seconds} s, load $load"
    done
    run=$((run + 1))
done
stop_load

if [ ! -s "$failures" ]; then
    echo "load_test: no test failed in $runs runs"
    exit 0
fi
echo "load_test: failed tests (folder, test, runs it failed in, why):"
sort -t "$(printf '\t')" -k1,1 -k2,2 -k3,3n "$failures" |
    awk -F '\t' '{ key = $1 "\t" $2; if (!(key in runs)) order[n++] = key;
                   runs[key] = runs[key] (runs[key] == "" ? "" : ",") $3;
                   if (index(whys[key], $4) == 0) whys[key] = whys[key] (whys[key] == "" ? "" : ", ") $4 }
                 END { for (i = 0; i < n; i++) { split(order[i], f, "\t");
                       printf "  %s  %s  runs %s  (%s)\n", f[1], f[2], runs[order[i]], whys[order[i]] } }'
echo "load_test: the logs are in $out"
exit 1
