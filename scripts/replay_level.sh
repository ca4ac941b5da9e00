#!/bin/sh
# Plays one level's recorded run (data/levels/runs/NAME.txt) in the game
# itself, through scripts/play_level.sh: the run's keys become an input
# script that first continues past the loading screen, so that the run's
# update 1 is the level's first update.
#   scripts/replay_level.sh NAME|MAP.tmx [game switches]   (for example ORVO_VIDEO=headless
#       ... --virtual-clock --screenshot-at=1400:end.png --quit-after=1400)
# The update numbers of the switches count from the program's start: the
# level's update U is the program's update U + 101.
set -eu
if [ $# -lt 1 ] || [ "$1" = --help ] || [ "$1" = -h ]; then
  sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'
  [ $# -ge 1 ] && exit 0
  exit 2
fi
# An editor map's path plays that map (with the run of its name).
level=$1
case $level in *.tmx) ;; *) level=$(basename "$level" .txt) ;; esac
name=$(basename "$1" .txt)
name=$(basename "$name" .tmx)
shift
root=$(cd "$(dirname "$0")/.." && pwd)
run="$root/data/levels/runs/$name.txt"
if [ ! -f "$run" ]; then
  echo "replay_level: no run $run" >&2
  exit 2
fi
script=$(mktemp "${TMPDIR:-/tmp}/replay_level.XXXXXX")
trap 'rm -f "$script"' EXIT
# Enter, let go on update 101, leaves the loading screen; the level's
# first update is the next.
{
  printf '1 wait-loading\n100 keydown 13\n101 keyup 13\n'
  grep -v '^#' "$run" | awk 'NF == 3 { print $1 + 101, $2, $3 }'
} >"$script"
"$root/scripts/play_level.sh" "$level" --input-script="$script" "$@"
