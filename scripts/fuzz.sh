#!/bin/sh
# Runs one fuzz target from its seed corpus (fuzz/corpus/<target>) for a
# given number of seconds, at the lowest priority. New inputs go to a scratch
# corpus beside the build, so the checked-in seeds stay as they are.
#   scripts/fuzz.sh <target> [seconds] [build dir]
# The build dir must hold a clang build configured with -DORVO_FUZZ=ON.
# The folders are passed as absolute paths: some targets work in a private
# folder of their own, and libFuzzer reads the corpus after the first run.
set -eu
cd "$(dirname "$0")/.."
target=$1
seconds=${2:-600}
build=$(cd "${3:-build-fuzz}" && pwd)
binary="$build/fuzz/fuzz_$target"
seeds="$PWD/fuzz/corpus/$target"
work="$build/fuzz-corpus/$target"
if [ ! -x "$binary" ]; then
    echo "no fuzz target $binary" >&2
    exit 2
fi
mkdir -p "$work" "$build/fuzz-artifacts"
# Every target starts from seeds of its own: one without them is an error.
if [ -z "$(ls -A "$seeds" 2>/dev/null)" ]; then
    echo "no seed inputs in $seeds" >&2
    exit 2
fi
# The map converter starts from the sample levels too.
more=
if [ "$target" = tmx_level ]; then
    more="$PWD/data/levels"
fi
exec nice -n 19 "$binary" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$build/fuzz-artifacts/$target-" "$work" $seeds $more
