#!/bin/sh
# Sets the frame path of this build beside that of an older commit, in one
# run: the frame path cases of orvo_bench (played and standing levels in the
# window and full screen, the main menu) of both builds, run in turn (the
# older first in odd rounds, this one first in even ones, so that a machine
# whose speed drifts slows both alike), then a table per case of the best
# and the median processor time per frame of each side over the rounds, the
# ratio this/older of the best and of the medians, the range of the rounds'
# ratios, and the share of this build's frame spent presenting (of its best
# round). Both sides draw the same fixed number of the same frames.
#
# Usage: bench/frame_path_side_by_side.sh BUILD OLD_COMMIT OLD_DIR [ROUNDS]
#   BUILD       this tree's build folder (orvo_bench built in it)
#   OLD_COMMIT  the commit to compare against
#   OLD_DIR     a folder for its sources and build (made when missing; the
#               build is kept for later runs, its bench brought up to date)
#   ROUNDS      rounds of the pair (default 3)
# The older tree is built with the flags the test script uses, its bench
# given this tree's frame path bench so that both measure the same frames;
# cases that only this build can run (the scene cache switched off) are left
# out. Set BENCH_ARGS for more benchmark flags, CPUS for the processors to
# run on (default 2-7) and JOBS for the build (default 3).
set -eu

if [ $# -lt 3 ]; then
    sed -n '12,22p' "$0" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
old_commit=$2
old_dir=$3
rounds=${4:-3}
cpus=${CPUS:-2-7}
jobs=${JOBS:-3}
filter='BM_(Game|Menu)FramePath/.*cache:1'

new_bench=$build/bench/orvo_bench
old_bench=$old_dir/build/bench/orvo_bench
[ -x "$new_bench" ] || { echo "no orvo_bench in $build" >&2; exit 1; }

# The older sources once; this tree's bench each time (built again when it
# changed).
if [ ! -f "$old_dir/build/build.ninja" ]; then
    mkdir -p "$old_dir/src"
    git -C "$here" archive "$old_commit" | tar -x -C "$old_dir/src"
    (cd "$old_dir/src" &&
        CCACHE_BASEDIR=$old_dir/src CCACHE_NOHASHDIR=1 taskset -c "$cpus" cmake -S . -B ../build -G Ninja \
            -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVO_DEBUG_INFO=lines -DORVO_UNITY_TESTS=ON \
            -DORVO_UNITY_LIBS=ON >/dev/null 2>&1)
fi
for f in game_level_bench.cpp bench_support.hpp; do
    cmp -s "$here/bench/$f" "$old_dir/src/bench/$f" || cp "$here/bench/$f" "$old_dir/src/bench/$f"
done
CCACHE_BASEDIR=$old_dir/src CCACHE_NOHASHDIR=1 taskset -c "$cpus" cmake --build "$old_dir/build" -j "$jobs" \
    --target orvo_bench >/dev/null

out=$(mktemp -d /tmp/frame_path_XXXXXX)
run() {  # side round
    bench=$new_bench
    [ "$1" = old ] && bench=$old_bench
    # shellcheck disable=SC2086
    taskset -c "$cpus" "$bench" --benchmark_filter="$filter" --benchmark_format=json \
        --benchmark_out="$out/$1-$2.json" ${BENCH_ARGS:-} >/dev/null 2>"$out/$1-$2.log"
}
i=1
while [ "$i" -le "$rounds" ]; do
    if [ $((i % 2)) -eq 1 ]; then run old "$i"; run new "$i"; else run new "$i"; run old "$i"; fi
    i=$((i + 1))
done

python3 - "$out" "$rounds" "$old_commit" <<'EOF'
import json, re, sys
out, rounds, old = sys.argv[1], int(sys.argv[2]), sys.argv[3]

def cases(side, r):
    with open(f"{out}/{side}-{r}.json") as f:
        runs = json.load(f)["benchmarks"]
    got = {}
    for b in runs:
        if "frame_ms" not in b or b.get("error_occurred"):
            continue
        name = b["name"]
        if name.startswith("BM_MenuFramePath"):
            name = "main menu windowed"
        else:
            arg = dict(re.findall(r"(\w+):(\d)", name))
            name = " ".join(["densest" if arg["densest"] == "1" else "map1-1",
                             "full screen" if arg["fullscreen"] == "1" else "windowed",
                             "standing" if arg["still"] == "1" else "played"])
        got[name] = (b["frame_ms"], b["present_ms"])
    return got

rows = {}
for r in range(1, rounds + 1):
    o, n = cases("old", r), cases("new", r)
    for name in n:
        row = rows.setdefault(name, {"old": [], "new": [], "ratio": []})
        row["new"].append(n[name])
        if name in o:
            row["old"].append(o[name])
            row["ratio"].append(n[name][0] / o[name][0])

def goal(name, ratio, share):
    if "standing" in name:
        return "present <= 10%: " + ("met" if share <= 10 else "not met")
    return "<= 0.75x: " + ("met" if ratio <= 0.75 else "not met")

def median(values):
    v = sorted(values)
    return v[len(v) // 2] if len(v) % 2 else (v[len(v) // 2 - 1] + v[len(v) // 2]) / 2

print(f"frame path, CPU ms a frame (best and median of {rounds} rounds), this build against {old}")
print(f"{'case':<30} {'older':>8} {'this':>8} {'this/older':>10} {'med older':>9} {'med this':>8} "
      f"{'med ratio':>9} {'rounds':>11} {'present':>8}  goal")
for name, row in sorted(rows.items()):
    new = min(row["new"])
    new_median = median([f for f, _ in row["new"]])
    share = 100 * new[1] / new[0]
    if not row["old"]:
        print(f"{name:<30} {'-':>8} {new[0]:8.3f} {'-':>10} {'-':>9} {new_median:8.3f} {'-':>9} {'-':>11} "
              f"{share:7.0f}%")
        continue
    old_best = min(row["old"])
    old_median = median([f for f, _ in row["old"]])
    ratio = new[0] / old_best[0]
    spread = f"{min(row['ratio']):.2f}-{max(row['ratio']):.2f}"
    print(f"{name:<30} {old_best[0]:8.3f} {new[0]:8.3f} {ratio:10.2f} {old_median:9.3f} {new_median:8.3f} "
          f"{new_median / old_median:9.2f} {spread:>11} {share:7.0f}%  {goal(name, ratio, share)}")
EOF
echo "(the runs' output is in $out)"
