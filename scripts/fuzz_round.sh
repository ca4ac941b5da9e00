#!/bin/sh
# Runs every fuzz target from its seed corpus for a fixed time, a few at a
# time, the readers of the game's own files first, and prints the executions
# and the findings of each. Exits with 1 when any target crashed, hung,
# could not run or left files behind, so that CI fails on a seed that
# crashes.
#   scripts/fuzz_round.sh [seconds per target] [targets at once] [build dir] [target...]
# (no targets named: all of them)
# The build dir holds a build configured with -DORVO_FUZZ=ON (clang with
# libFuzzer fuzzes; other compilers give programs that only replay the
# seeds). Logs go to <build dir>/fuzz-logs, crashing inputs to
# <build dir>/fuzz-artifacts.
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-600}
parallel=${2:-2}
build=$(cd "${3:-build-fuzz}" && pwd)
[ $# -gt 3 ] && shift 3 || set --
logs="$build/fuzz-logs"
mkdir -p "$logs"

first="map wrf profile ini xml tmx_level ui_database story_files demo level_presets object_presets game_tables desc
font_desc png tga music_stream"
all=$(ls "$build/fuzz" | sed -n 's/^fuzz_\([a-z0-9_]*\)$/\1/p' | sort)
if [ -z "$all" ]; then
    echo "no fuzz targets in $build/fuzz" >&2
    exit 2
fi
order=
for t in $first; do
    if echo "$all" | grep -qx "$t"; then order="$order $t"; fi
done
for t in $all; do
    case " $order " in *" $t "*) ;; *) order="$order $t" ;; esac
done
if [ $# -gt 0 ]; then
    named=
    for t in $order; do
        case " $* " in *" $t "*) named="$named $t" ;; esac
    done
    order=$named
fi

# One target: its log and its exit status beside it. Each has a temporary
# folder of its own (TMPDIR) that must be empty when it ends: a target
# removes what it wrote.
scratch="$build/fuzz-tmp"
rm -rf "$scratch"
echo $order | tr ' ' '\n' | xargs -P "$parallel" -I{} sh -c \
    'mkdir -p "$5/$1" && TMPDIR="$5/$1" ./scripts/fuzz.sh "$1" "$2" "$3" >"$4/$1.log" 2>&1; echo $? >"$4/$1.status"' \
    sh {} "$seconds" "$build" "$logs" "$scratch"

status=0
printf '%-16s %12s  %s\n' target executions result
for t in $order; do
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$logs/$t.log" | tail -1)
    rc=$(cat "$logs/$t.status" 2>/dev/null || echo missing)
    if [ "$rc" = 0 ] && [ -n "$(ls -A "$scratch/$t" 2>/dev/null)" ]; then
        result="FAILED (left files in $scratch/$t)"
        status=1
    elif [ "$rc" = 0 ]; then
        result=ok
    else
        result="FAILED (status $rc, see $logs/$t.log)"
        status=1
    fi
    printf '%-16s %12s  %s\n' "$t" "${runs:-?}" "$result"
done
exit $status
