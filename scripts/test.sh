#!/bin/sh
# Sets up, builds and runs every test: a normal build, then the same tests
# built with AddressSanitizer and UndefinedBehaviorSanitizer, then the tests
# of the threaded code built with ThreadSanitizer, then every fuzz
# target built and run briefly from its seed corpus, then the browser build
# played in headless Chromium.
set -eu
cd "$(dirname "$0")/.."
./scripts/setup.sh

# Let ccache share results between checkouts in different folders.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
export CCACHE_NOHASHDIR=1
# On a miss ccache compiles at once and takes the included files from the
# compiler's dependency file, rather than run the preprocessor first to
# hash its output: from an empty cache every compile is a miss, and that
# pass only repeats work.
export CCACHE_DEPEND=1

JOBS=${JOBS:-$(nproc)}
export CTEST_OUTPUT_ON_FAILURE=1
# Every test sets what it runs with itself (no display or sound card, the
# sanitizers' options: ORVO_TEST_ENVIRONMENT in CMakeLists.txt), as a plain
# ctest in the build folder runs it.

# Debug information of functions, files and lines only (all that backtraces
# and the sanitizers' reports use), and the sources of the tests and of the
# libraries compiled a few at a time as one unit: all make the builds much
# cheaper.
quick="-DORVO_DEBUG_INFO=lines -DORVO_UNITY_TESTS=ON -DORVO_UNITY_LIBS=ON"

# The sanitizer build, which builds the fuzz targets too, compiles with
# clang where it is installed (scripts/setup.sh installs it): it compiles
# the sanitizers' checks at -O1 in some two thirds of gcc's processor time
# (docs/building.md), and it brings libFuzzer. The normal build, the one installed and packaged, keeps
# the system's compiler.
clang_compilers=
if command -v clang >/dev/null 2>&1 && command -v clang++ >/dev/null 2>&1; then
    clang_compilers="-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++"
fi

# fresh_if_compiler_changed FOLDER: a build folder configured with another
# C++ compiler than this run asks for starts afresh. CMake itself would drop
# its whole cache on the change and configure again without the options
# given (a sanitizer build would quietly become a plain one).
fresh_if_compiler_changed() {
    cache=$1/CMakeCache.txt
    [ -f "$cache" ] || return 0
    case $clang_compilers in
        *clang++*) wanted=$(command -v clang++) ;;
        *) wanted=$(command -v c++) ;;
    esac
    had=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$cache")
    had=$(command -v "$had" 2>/dev/null || echo "$had")
    if [ "$(readlink -f "$had")" != "$(readlink -f "$wanted")" ]; then
        rm -rf "$1/CMakeCache.txt" "$1/CMakeFiles"
    fi
}

status=0
# A build's tests run while the next build compiles: the tests often wait
# (on their programs, on the clock, on one long case), and the compiler
# fills that time. Their report is printed when they end.
tests_pid=
tests_log=
# start_tests FOLDER TIMEOUT: runs FOLDER's tests in the background.
start_tests() {
    folder=$1 limit=$2
    tests_log=$folder/ctest-run.log
    (cd "$folder" && ctest -j "$JOBS" --timeout "$limit") > "$tests_log" 2>&1 &
    tests_pid=$!
}
# end_tests: waits for the tests started last and prints their report.
end_tests() {
    [ -n "$tests_pid" ] || return 0
    if wait "$tests_pid"; then :; else status=1; fi
    cat "$tests_log"
    tests_pid=
}
# A build that fails ends the script: the tests still running end first, and
# their report is printed too.
trap 'end_tests' EXIT

# The normal build compiles the tests' own code at -O1 (ORVO_TESTS_O1).
# Both builds run a GoogleTest suite's cases in one process
# (ORVO_TESTS_BY_SUITE): a process start costs more than most cases, and
# the sanitizer build shows every suite passes so.
# shellcheck disable=SC2086
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVO_TESTS_BY_SUITE=ON -DORVO_TESTS_O1=ON $quick >/dev/null
cmake --build build -j "$JOBS"
start_tests build 600

# The sanitizer build compiles the code under test at -O1 (ORVO_SANITIZE_O1,
# on by default): its tests take a third less processor time in all, for
# some 300 processor-seconds more compiling the libraries from an empty cache.
# The checks of the sources alone (ORVO_SOURCE_CHECKS: the layer order, the
# includes, the fault lists, the maps opened in the map editor) ran in the
# plain build: they read no program of this one. Its generator still
# converts every level map as it makes this build's data, and the edited
# maps' test converts each map again, under the sanitizers.
# The same build makes the fuzz targets (ORVO_FUZZ): its libraries, compiled
# once for the tests and the targets, count the edges they pass for
# libFuzzer. A fuzz build of its own (-DORVO_FUZZ alone, scripts/fuzz.sh's
# build-fuzz) adds the comparisons' hooks for long runs.
fresh_if_compiler_changed build-asan
# shellcheck disable=SC2086
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVO_SANITIZE=ON -DORVO_BENCH=OFF \
    -DORVO_SOURCE_CHECKS=OFF -DORVO_FUZZ=ON $quick $clang_compilers >/dev/null
cmake --build build-asan -j "$JOBS"
end_tests
start_tests build-asan 900

# The ThreadSanitizer build: only the tests of the code that starts threads
# (the folders tests/CMakeLists.txt names for it) and the programs they run,
# at -O1 like the build above. A data race, a lock order inversion or a
# thread that outlives what it reads fails its test. Its tests read the data
# the plain build generated.
# shellcheck disable=SC2086
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVO_TSAN=ON -DORVO_BENCH=OFF \
    "-DORVO_GAMEDATA_FROM=$PWD/build/gamedata" $quick >/dev/null
cmake --build build-tsan -j "$JOBS"
end_tests
start_tests build-tsan 900

# Every fuzz target, built with the sanitizer build, runs for a few seconds
# from its seed corpus beside the ThreadSanitizer tests, so that a target
# that stops compiling or a seed that crashes fails here. clang brings
# libFuzzer; without it the targets only replay their seeds.
./scripts/fuzz_round.sh "${FUZZ_SECONDS:-3}" "$JOBS" build-asan || status=1
end_tests

# The browser build (scripts/web.sh: its libraries are built once into a
# cache named after their versions, ~/.cache/orvo-web) and its page played
# in headless Chromium: level 1-1's recorded run must show the normal
# build's frames byte for byte, a player made in one visit must be there in
# the next, and the page must make sound (tests/web/page_test.py); the
# software device as the page compiles it runs its native tests in node
# (web.sh --kernels). On by
# default (docs/web.md has its cost, cold and cached); ORVO_WEB_TEST=0 leaves
# it out. Where the browser build's packages or the libraries' source
# packages cannot be fetched (web.sh's status 75) the test is skipped, not
# failed.
if [ "${ORVO_WEB_TEST:-1}" != 0 ]; then
    mkdir -p build-web
    web_status=0
    ORVO_WEB_DATA_BUILD="$PWD/build" JOBS="$JOBS" ./scripts/web.sh >build-web/web.log 2>&1 || web_status=$?
    if [ "$web_status" = 0 ]; then
        python3 tests/web/page_test.py build-web/page build/orvogame build/gamedata data/levels/runs || status=1
        if ORVO_WEB_DATA_BUILD="$PWD/build" JOBS="$JOBS" ./scripts/web.sh --kernels >build-web/kernels.log 2>&1; then
            grep -e '^\[  PASSED  \]' -e '^\[  SKIPPED \]' build-web/kernels.log | sed 's/^/test: browser software device: /'
        else
            tail -n 40 build-web/kernels.log
            echo "test: the browser's software device failed its tests (build-web/kernels.log)"
            status=1
        fi
    elif [ "$web_status" = 75 ]; then
        grep -e '^web.sh: no source package' -e '^web.sh: .*could not be fetched' build-web/web.log || true
        echo "test: the browser test skipped: what the browser build needs could not be fetched (build-web/web.log)"
    else
        tail -n 40 build-web/web.log
        echo "test: the browser build failed (build-web/web.log)"
        status=1
    fi
fi

exit $status
