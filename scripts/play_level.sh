#!/bin/sh
# Builds the data (converting the editor maps of data/levels) and plays one
# level straight away, without the menus and the world map: the game's
# test-map mode, in a working folder of its own (build/play/NAME).
#   scripts/play_level.sh NAME [game switches]     (NAME: map1-3, or data/levels/map1-3.tmx)
# Switches after the name go to the game (for example ORVO_VIDEO=headless
# ... --quit-after=600 --screenshot=shot.png); the files they name are taken
# from the folder the command was started in.
set -eu
start=$PWD
if [ $# -lt 1 ] || [ "$1" = --help ] || [ "$1" = -h ]; then
  sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'
  [ $# -ge 1 ] && exit 0
  exit 2
fi
name=$(basename "$1" .tmx)
shift
cd "$(dirname "$0")/.."
root=$PWD
if [ ! -f "data/levels/$name.tmx" ]; then
  echo "play_level: no level data/levels/$name.tmx" >&2
  exit 2
fi
./scripts/setup.sh
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
export CCACHE_NOHASHDIR=1
build=${ORVO_BUILD_DIR:-build}
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target orvogame gamedata >/dev/null
data=$(cd "$build/gamedata" && pwd)
game=$(cd "$build" && pwd)/orvogame
dir=$(cd "$build" && pwd)/play/$name
rm -rf "$dir"
mkdir -p "$dir"
ln -s "$data/data" "$dir/data"
ln -s "$data/main.pak" "$dir/main.pak"
cp "$data/data/maps/$name.map" "$dir/test.map"
cp "$data/data/maps/$name.wrf" "$dir/test.wrf"
# The level the test map stands for, which the HUD names.
echo "$name" >"$dir/test.level"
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
cd "$dir"
exec "$game" "$@"
