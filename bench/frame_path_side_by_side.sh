#!/bin/sh
# Sets the frame path of this build beside that of an older commit, in one
# run: the frame path cases of orvo_bench (played and standing levels in the
# window and full screen, the main menu) of both builds, run in turn (the
# older first in odd rounds, this one first in even ones, so that a machine
# whose speed drifts slows both alike), then a table per case of the best
# and the median processor time per frame of each side over the rounds, the
# ratio this/older of the best and of the medians, the range of the rounds'
# ratios, and the share of this build's frame spent presenting (of its best
# round). Both sides draw the same fixed number of the same frames, on the
# same data: this build's generated data (levels, images), which the older
# bench is pointed at too (ORVO_BENCH_GAMEDATA), so that a ratio is the
# code's change alone and not the levels' as well.
# Each round runs headless and in a real window: an SDL window under a
# virtual X server (Xvfb, 1920x1080, started here and stopped at the end),
# where the time a frame counts the game's and the X server's together, and
# the table also gives the server's alone and the pixels and rectangles
# (each a request the server handles) sent to it a present.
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
# run on (default 2-7; the X server runs on them too), JOBS for the build
# (default 3) and VIDEO to "headless" or "x" for one way only (default both).
# ORVO_BENCH_BANDS=1 adds, in a window, the pixels a window comparing the
# whole output in bands of 16 rows would send (its times then not to be
# compared).
set -eu

if [ $# -lt 3 ]; then
    sed -n '20,34p' "$0" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
old_commit=$2
old_dir=$3
rounds=${4:-3}
cpus=${CPUS:-2-7}
jobs=${JOBS:-3}
video=${VIDEO:-both}
case $video in
    both) ways="headless x" ;;
    headless | x) ways=$video ;;
    *) echo "VIDEO must be headless, x or both" >&2; exit 2 ;;
esac
filter='BM_(Game|Menu)FramePath/.*cache:1|BM_FrameCopy'

new_bench=$build/bench/orvo_bench
old_bench=$old_dir/build/bench/orvo_bench
[ -x "$new_bench" ] || { echo "no orvo_bench in $build" >&2; exit 1; }
# Both sides run on this build's generated data.
data=$build/gamedata
[ -d "$data/data/maps" ] || { echo "no generated data in $data (build the gamedata target)" >&2; exit 1; }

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
# A tree older than the final application wrapper (AppInstance) makes the
# application itself.
for f in game_level_bench.cpp bench_support.hpp; do
    if grep -q "class AppInstance" "$old_dir/src/framework/app/orvo_app_base.hpp"; then
        sed '' "$here/bench/$f"
    else
        sed 's/Orvo::AppInstance<BenchGameApp>/BenchGameApp/g' "$here/bench/$f"
    fi >"$old_dir/$f.new"
    # Headers that lie elsewhere in the older tree (before platform/ had
    # folders) are included from where they are there.
    for inc in $(sed -n 's/^#include "\(platform\/[^"]*\)"$/\1/p' "$old_dir/$f.new"); do
        [ -f "$old_dir/src/$inc" ] && continue
        there=$(cd "$old_dir/src" && find platform -name "$(basename "$inc")" | head -n 1)
        if [ -n "$there" ]; then
            sed -i "s|\"$inc\"|\"$there\"|" "$old_dir/$f.new"
        fi
    done
    # A play screen that was still its own level context, with public data.
    if ! grep -q " Level() " "$old_dir/src/game/screens/play_screen.hpp"; then
        sed -i -e 's/->Level()\./->/g' -e 's/!\([][a-z._>-]*\)->HudShown()/\1->hudShown == 0/g' \
            -e 's/->HudShown()/->hudShown != 0/g' -e 's/->LoadFailed()/->loadFailed/g' \
            -e 's/->LoadError()/->loadError/g' "$old_dir/$f.new"
    fi
    # A level context and a world whose data was public.
    if ! grep -q "GetWorld()" "$old_dir/src/game/world/context.hpp"; then
        sed -i -e 's/\([.>]\)GetWorld()/\1world.get()/g' -e 's/\([.>]\)GetCamera()/\1camera/g' \
            -e 's/\([.>]\)GetPlayTimeMs()/\1playTimeMs/g' "$old_dir/$f.new"
    fi
    # An application whose screens and screen change overlay were public
    # (no test-only friend to reach the overlay's state).
    if ! grep -q "Fade()" "$old_dir/src/game/screens/game_app.hpp"; then
        sed -i -e '/tests\/support\/screens_test_access.hpp/d' \
            -e 's/ScreensTestAccess::SetFadeState(\*\([a-z]*\)\([.>-]*\)Fade(), \([A-Za-z_:]*\))/\1\2fade->state = \3/' \
            -e 's/Fade()->State()/fade->state/g' -e 's/\([.>]\)Fade()/\1fade.get()/g' \
            -e 's/\([.>]\)Screen(\([^()]*\))/\1screens[\2].get()/g' \
            -e 's/\([.>]\)PutScreen(\([^,]*\), \(.*\));$/\1screens[\2] = \3;/' \
            -e 's/\([.>]\)TakeScreen(\([^()]*\))\.reset()/\1screens[\2].reset()/' "$old_dir/$f.new"
    fi
    if ! grep -q "GetObjectList()" "$old_dir/src/game/world/world.hpp"; then
        sed -i 's/\([.>]\)GetObjectList()/\1objectList/g' "$old_dir/$f.new"
    fi
    if ! grep -q "GetViewCenterX()" "$old_dir/src/game/world/world.hpp"; then
        sed -i -e 's/->GetViewCenterX()/->viewCenterX/g' -e 's/->GetViewCenterY()/->viewCenterY/g' "$old_dir/$f.new"
    fi
    if cmp -s "$old_dir/$f.new" "$old_dir/src/bench/$f"; then
        rm "$old_dir/$f.new"
    else
        mv "$old_dir/$f.new" "$old_dir/src/bench/$f"
    fi
done
CCACHE_BASEDIR=$old_dir/src CCACHE_NOHASHDIR=1 taskset -c "$cpus" cmake --build "$old_dir/build" -j "$jobs" \
    --target orvo_bench >/dev/null

out=$(mktemp -d /tmp/frame_path_XXXXXX)

# The virtual X server, on a display number it picks itself.
xpid=
display=
stop_x() {
    if [ -n "$xpid" ]; then
        kill "$xpid" 2>/dev/null || true
        wait "$xpid" 2>/dev/null || true
    fi
}
trap stop_x EXIT
trap 'exit 1' INT TERM
case " $ways " in
*" x "*)
    command -v Xvfb >/dev/null || { echo "no Xvfb (scripts/setup.sh installs it)" >&2; exit 1; }
    taskset -c "$cpus" Xvfb -displayfd 1 -screen 0 1920x1080x24 -nolisten tcp >"$out/display" 2>"$out/xvfb.log" &
    xpid=$!
    i=0
    while [ ! -s "$out/display" ] && [ "$i" -lt 100 ]; do
        sleep 0.1
        i=$((i + 1))
    done
    display=$(head -n 1 "$out/display")
    [ -n "$display" ] || { echo "Xvfb did not start (see $out/xvfb.log)" >&2; exit 1; }
    ;;
esac

run() {  # side way round
    bench=$new_bench
    [ "$1" = old ] && bench=$old_bench
    if [ "$2" = x ]; then
        # shellcheck disable=SC2086
        DISPLAY=:$display ORVO_BENCH_GAMEDATA=$data ORVO_BENCH_VIDEO=sdl ORVO_BENCH_XSERVER_PID=$xpid SDL_AUDIODRIVER=dummy \
            taskset -c "$cpus" "$bench" --benchmark_filter="$filter" --benchmark_format=json \
            --benchmark_out="$out/$1-$2-$3.json" ${BENCH_ARGS:-} >/dev/null 2>"$out/$1-$2-$3.log"
    else
        # shellcheck disable=SC2086
        ORVO_BENCH_GAMEDATA=$data taskset -c "$cpus" "$bench" --benchmark_filter="$filter" --benchmark_format=json \
            --benchmark_out="$out/$1-$2-$3.json" ${BENCH_ARGS:-} >/dev/null 2>"$out/$1-$2-$3.log"
    fi
    # A filter that matches no benchmark leaves an empty results file: say
    # so here rather than fail reading it below.
    if [ ! -s "$out/$1-$2-$3.json" ]; then
        echo "the $1 build's bench gave no results ($out/$1-$2-$3.log):" >&2
        tail -n 5 "$out/$1-$2-$3.log" >&2
        exit 1
    fi
}
load_before=$(cut -d ' ' -f 1-3 /proc/loadavg)
i=1
while [ "$i" -le "$rounds" ]; do
    for way in $ways; do
        if [ $((i % 2)) -eq 1 ]; then
            run old "$way" "$i"
            run new "$way" "$i"
        else
            run new "$way" "$i"
            run old "$way" "$i"
        fi
    done
    i=$((i + 1))
done

echo "both builds ran on the same data: this build's generated data ($data)"
echo "$rounds rounds, alternating: the older build ran first in odd rounds, this one in even ones"
echo "load average (1, 5, 15 min) before the rounds: $load_before, after: $(cut -d ' ' -f 1-3 /proc/loadavg)"
python3 - "$out" "$rounds" "$old_commit" "$ways" "$(git -C "$here" rev-parse "$old_commit")" <<'EOF'
import json, re, sys
out, rounds, old, ways = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4].split()
# The window goals are ratios to b9058fc: told only against that commit.
against_baseline = sys.argv[5].startswith("b9058fc")

def cases(side, way, r):
    with open(f"{out}/{side}-{way}-{r}.json") as f:
        runs = json.load(f)["benchmarks"]
    got = {}
    for b in runs:
        if "copy_ms" in b:
            copies.setdefault(side, []).append(b["copy_ms"])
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
        # CPU ms a frame (the game's), of it presenting, the X server's a
        # frame, the pixels and the rectangles sent a present (the last
        # three in a window only).
        got[name] = (b["frame_ms"], b["present_ms"], b.get("xserver_ms"), b.get("sent_px"), b.get("bands_px"),
                     b.get("sent_rects"))
    return got

# One copy of an 800x600 frame (memcpy) each run, by side: the floor a
# frame is counted in.
copies = {}

def median(values):
    v = sorted(values)
    return v[len(v) // 2] if len(v) % 2 else (v[len(v) // 2 - 1] + v[len(v) // 2]) / 2

# The frame path's goals: a played frame headless at most 10 copies of the
# frame, a still window at most 8; in a real window at most 0.35 (standing)
# and 0.65 (played) of b9058fc's game and X server time, told only where
# the older build is b9058fc. copies: None without a copy's measure.
def met(ok):
    return "met" if ok else "not met"

def goal(name, ratio, share, copies):
    if "standing" in name:
        return "present <= 10%: " + met(share <= 10)
    return "copies <= 10: " + (met(copies <= 10) if copies is not None else "-")

def window_goal(name, ratio, share, copies):
    limit = 0.35 if "standing" in name else 0.65
    text = f"game+X <= {limit}x of b9058fc: " + (met(ratio <= limit) if against_baseline else "-")
    if "standing" in name and copies is not None:
        text += ", copies <= 8: " + met(copies <= 8)
    return text

for way in ways:
    in_x = way == "x"
    # What a frame costs: the game's time, in a window the X server's with it.
    def cost(c):
        return c[0] + (c[2] or 0) if in_x else c[0]
    def xms(c):
        return f"{c[2]:8.3f}" if c[2] is not None else f"{'-':>8}"
    def px(c):
        return f"{c[3] / 1000:8.1f}k" if c[3] is not None else f"{'-':>9}"
    def rects(c):
        return f"{c[5]:6.1f}" if c[5] is not None else f"{'-':>6}"
    rows = {}
    for r in range(1, rounds + 1):
        o, n = cases("old", way, r), cases("new", way, r)
        for name in n:
            row = rows.setdefault(name, {"old": [], "new": [], "ratio": []})
            row["new"].append(n[name])
            if name in o:
                row["old"].append(o[name])
                row["ratio"].append(cost(n[name]) / cost(o[name]))
    print()
    # A frame copy is the machine's, not a build's: the best of either
    # side's runs, read with the cases.
    for r in range(1, rounds + 1):
        cases("old", way, r), cases("new", way, r)
    copy_ms = min(copies.get("new", []) + copies.get("old", []), default=0) or None
    if in_x:
        print(f"frame path in a real window (Xvfb 1920x1080), CPU ms a frame of the game and the X server "
              f"(best and median of {rounds} rounds), this build against {old}")
    else:
        print(f"frame path headless, CPU ms a frame (best and median of {rounds} rounds), this build against {old}")
    if copy_ms:
        print(f"(copies: this build's best frame in copies of an 800x600 frame, one copy {copy_ms:.3f} ms, "
              f"the best of the runs)")
    print(f"{'case':<30} {'older':>8} {'this':>8} {'this/older':>10} {'med older':>9} {'med this':>8} "
          f"{'med ratio':>9} {'rounds':>11} {'present':>8} {'copies':>6}"
          + (f" {'X older':>8} {'X this':>8} {'px older':>9} {'px this':>9} {'rects':>6}" if in_x else "") + "  goal")
    for name, row in sorted(rows.items()):
        new = min(row["new"], key=cost)
        new_median = median([cost(c) for c in row["new"]])
        # The present's share of the frame, the X server's time counted in both.
        share = 100 * (new[1] + (new[2] or 0 if in_x else 0)) / cost(new)
        ncopies = f"{cost(new) / copy_ms:6.1f}" if copy_ms else f"{'-':>6}"
        if not row["old"]:
            extra = f" {'-':>8} {xms(new)} {'-':>9} {px(new)} {rects(new)}" if in_x else ""
            print(f"{name:<30} {'-':>8} {cost(new):8.3f} {'-':>10} {'-':>9} {new_median:8.3f} {'-':>9} {'-':>11} "
                  f"{share:7.0f}% {ncopies}{extra}")
            continue
        old_best = min(row["old"], key=cost)
        old_median = median([cost(c) for c in row["old"]])
        ratio = cost(new) / cost(old_best)
        spread = f"{min(row['ratio']):.2f}-{max(row['ratio']):.2f}"
        extra = f" {xms(old_best)} {xms(new)} {px(old_best)} {px(new)} {rects(new)}" if in_x else ""
        if in_x and new[4] is not None:
            extra += f" (16-row bands: {new[4] / 1000:.1f}k)"
        print(f"{name:<30} {cost(old_best):8.3f} {cost(new):8.3f} {ratio:10.2f} {old_median:9.3f} {new_median:8.3f} "
              f"{new_median / old_median:9.2f} {spread:>11} {share:7.0f}% {ncopies}{extra}  "
              f"{(window_goal if in_x else goal)(name, ratio, share, cost(new) / copy_ms if copy_ms else None)}")
EOF
echo "(the runs' output is in $out)"
