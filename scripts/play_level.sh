#!/bin/sh
# Converts one editor map and plays it straight away, without the menus and
# the world map: the game's test-map mode, in a working folder of its own
# (build/play/NAME).
#   scripts/play_level.sh [--watch] MAP [game switches]
# MAP: map1-3, data/levels/map1-3.tmx or the path of any editor map. Only
# that map is converted; the game, the converter and the data set are built
# the first time (and whenever the game's code changed). A map the converter
# refuses prints its message (the map, the object and its place) and ends
# with status 1. --watch plays the level again each time the map is saved
# (a refused save prints why and waits for the next); Ctrl-C ends it.
# Switches after the map go to the game (for example ORVO_VIDEO=headless
# ... --quit-after=600 --screenshot=shot.png); the files they name are taken
# from the folder the command was started in.
set -eu
start=$PWD
watch=0
if [ "${1:-}" = --watch ]; then
  watch=1
  shift
fi
if [ $# -lt 1 ] || [ "$1" = --help ] || [ "$1" = -h ]; then
  sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'
  [ $# -ge 1 ] && exit 0
  exit 2
fi
map=$1
shift
name=$(basename "$map" .tmx)
cd "$(dirname "$0")/.."
root=$PWD
# A path from the folder the command started in, else from the project's
# root, else a level of data/levels by its name.
case $map in
  /*) ;;
  *) if [ -f "$start/$map" ]; then map="$start/$map"
     elif [ -f "$root/$map" ]; then map="$root/$map"
     else map="$root/data/levels/$name.tmx"
     fi ;;
esac
if [ ! -f "$map" ]; then
  echo "play_level: no editor map $map" >&2
  exit 2
fi
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
export CCACHE_NOHASHDIR=1
build=${ORVO_BUILD_DIR:-build}
log="$build/play_level_build.log"
# The build's output goes to a log, shown when the build fails.
build_targets() {
  if ! cmake --build "$build" -j "${JOBS:-$(nproc)}" --target "$@" >"$log" 2>&1; then
    cat "$log" >&2
    echo "play_level: the build failed (its output above, also in $log)" >&2
    exit 1
  fi
}
if [ ! -f "$build/build.ninja" ]; then
  ./scripts/setup.sh
  mkdir -p "$build"
  if ! cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$build/play_level_cmake.log" 2>&1; then
    cat "$build/play_level_cmake.log" >&2
    exit 1
  fi
fi
# The game and the converter are brought up to date; the data set, whose
# build converts every map, is made only when it is missing: the map played
# is converted on its own. Asking the build whether anything changed costs
# about a second (it checks every source and folder), so it is asked only
# when a source, header or build file is newer than the game or the
# converter (a checkout or an edit makes its files newer).
newer_source() {
  program=$1
  shift
  [ ! -f "$program" ] || [ -n "$(find "$@" \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' -o -name '*.txt' \
    -o -name '*.cmake' \) -newer "$program" -print -quit 2>/dev/null)" ]
}
stale() {
  newer_source "$build/orvogame" main.cpp CMakeLists.txt cmake framework platform game ||
    newer_source "$build/datagen" CMakeLists.txt cmake framework platform game tools
}
if stale; then
  build_targets orvogame datagen
fi
if [ ! -f "$build/gamedata/main.pak" ]; then
  build_targets gamedata
fi
data=$(cd "$build/gamedata" && pwd)
game=$(cd "$build" && pwd)/orvogame
datagen=$(cd "$build" && pwd)/datagen
dir=$(cd "$build" && pwd)/play/$name
rm -rf "$dir"
mkdir -p "$dir"
ln -s "$data/data" "$dir/data"
ln -s "$data/main.pak" "$dir/main.pak"
# The level the test map stands for, which the HUD names.
echo "$name" >"$dir/test.level"

# Converts the map into the working folder; the converter's message and
# status 1 when it refuses the map.
convert() {
  if ! "$datagen" --convert-level "$map" "$dir/test.map"; then
    echo "play_level: $map was not converted (its message above)" >&2
    return 1
  fi
}

# Files the switches name are taken from the folder the command started in.
for arg do
  shift
  case $arg in
    --screenshot=/*|--input-script=/*) ;;
    --screenshot=*) arg="--screenshot=$start/${arg#--screenshot=}" ;;
    --input-script=*) arg="--input-script=$start/${arg#--input-script=}" ;;
  esac
  set -- "$@" "$arg"
done

if [ "$watch" -eq 0 ]; then
  convert || exit 1
  cd "$dir"
  exec "$game" "$@"
fi

# Watching: the map's contents are compared every few tenths of a second;
# a new save ends the game started for the last one and plays the level
# again.
stamp() { cksum <"$map" 2>/dev/null || echo missing; }
pid=""
stop_game() {
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=""
  fi
}
trap 'stop_game; exit 130' INT TERM
while :; do
  seen=$(stamp)
  if convert; then
    (cd "$dir" && exec "$game" "$@") &
    pid=$!
    echo "play_level: playing $name; save the map to play it again (Ctrl-C ends)"
  fi
  while [ "$(stamp)" = "$seen" ]; do
    sleep 0.3
  done
  # The editor may write the file in pieces: let the save finish.
  sleep 0.2
  stop_game
done
