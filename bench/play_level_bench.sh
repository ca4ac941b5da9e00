#!/bin/sh
# Times a designer's round trip: a level map is saved (a copy changed by one
# object's place), then scripts/play_level.sh converts it and the game
# starts it, headless, until the level's first frame is drawn (the loading
# screen continued at once, the frame saved as a picture, then the game
# ends). Prints each round's seconds and the best and the worst; the game
# and the data set are built first and not timed.
#   bench/play_level_bench.sh [MAP] [ROUNDS]        (map1-3, 5 rounds)
set -eu
name=${1:-map1-3}
rounds=${2:-5}
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/data/levels/$name.tmx" "$root/data/levels/art.tsx" "$work/"
# The loading screen's Continue once the loading is done, then the level
# until its start is drawn (the gallery's timing of a level start: the
# virtual clock runs the fades as fast as the game draws them). A shorter
# run ends on the loading screen: update 6 is still its fade.
printf '150 wait-loading\n330 key 13\n' >"$work/keys"
play() {
  ORVO_VIDEO=headless ORVO_AUDIO=none "$root/scripts/play_level.sh" "$work/$name.tmx" \
    --virtual-clock --input-script="$work/keys" --quit-after=560 --screenshot="$work/first.png" >"$work/log" 2>&1 || {
      cat "$work/log" >&2
      exit 1
    }
}
play  # the first build, not timed
times=""
i=0
while [ "$i" -lt "$rounds" ]; do
  i=$((i + 1))
  # The save: the first level object a pixel to the right and back in turn.
  python3 - "$work/$name.tmx" "$i" <<'PY'
import re, sys
path, round_ = sys.argv[1], int(sys.argv[2])
text = open(path, encoding="utf-8").read()
start = text.index('name="protos"')
start = text.index("</objectgroup>", start)
m = re.compile(r'(<object id="\d+"[^>]* x=")([0-9.]+)"').search(text, start)
x = float(m.group(2)) + (1 if round_ % 2 else -1)
text = text[: m.start(2)] + ("%g" % x) + text[m.end(2):]
open(path, "w", encoding="utf-8").write(text)
PY
  rm -f "$work/first.png"
  t0=$(date +%s.%N)
  play
  t1=$(date +%s.%N)
  [ -s "$work/first.png" ] || { echo "play_level_bench: no first frame" >&2; exit 1; }
  s=$(echo "$t1 - $t0" | bc)
  echo "round $i: $s s"
  times="$times $s"
done
echo "$times" | tr ' ' '\n' | grep . | sort -n | awk 'NR == 1 { best = $1 } { worst = $1 } END { printf "best %.2f s, worst %.2f s from save to the first frame (at most 3 s wanted)\n", best, worst }'
