#!/bin/sh
# Sets up, builds and runs the game on the generated sample data
# (build/gamedata, the game's working folder).
set -eu
start=$PWD
cd "$(dirname "$0")/.."

# Without a display the game could only run unseen: say so before building.
# Asking for the headless window system or an SDL video driver by name
# (SDL_VIDEODRIVER=offscreen, as the tests do) runs it anyway, and the
# game's usage needs no display.
wants_display=yes
for arg in "$@"; do
  case $arg in --help|-h) wants_display= ;; esac
done
# The usage needs neither the set-up nor a build: a game already built
# answers at once; before the first build this command tells what it does.
if [ -z "$wants_display" ]; then
  if [ -x build/orvogame ]; then
    exec build/orvogame --help
  fi
  cat <<'USAGE'
usage: scripts/run.sh [switches of the game]
Sets up the machine (scripts/setup.sh), builds the game and its sample data
in build/ and runs the game in build/gamedata, with the switches given. The
game is not built yet: once it is (any run of this command without --help
builds it first), --help lists the game's switches.
USAGE
  exit 0
fi
if [ -n "$wants_display" ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] &&
   [ "${ORVO_VIDEO:-}" != headless ] && [ -z "${SDL_VIDEODRIVER:-}" ]; then
  echo "run.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); run it in a desktop session, under a virtual X server (xvfb-run -a ./scripts/run.sh) or headless (ORVO_VIDEO=headless ./scripts/run.sh --quit-after=1000 --screenshot=shot.png)" >&2
  exit 1
fi
./scripts/setup.sh

# Let ccache share results between checkouts in different folders.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
export CCACHE_NOHASHDIR=1
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# The game, its data and what its install takes, so that the install and
# the package commands of the README work right after this one.
cmake --build build -j "${JOBS:-$(nproc)}" --target installable
# The game runs in build/gamedata: the files the switches name are taken as
# given, a relative name from the folder this command was started in.
for arg do
  shift
  case $arg in
    --screenshot=/* | --input-script=/* | -demofile=/* | --screenshot-at=*:/*) ;;
    --screenshot=* | --input-script=* | -demofile=*)
      arg="${arg%%=*}=$start/${arg#*=}" ;;
    --screenshot-at=*:*)
      shot=${arg#--screenshot-at=}
      arg="--screenshot-at=${shot%%:*}:$start/${shot#*:}" ;;
  esac
  set -- "$@" "$arg"
done
cd build/gamedata
exec ../orvogame "$@"
