#!/bin/sh
# Sets up, builds and runs the game on the generated sample data
# (build/gamedata, the game's working folder).
set -eu
cd "$(dirname "$0")/.."
./scripts/setup.sh

# Let ccache share results between checkouts in different folders.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
export CCACHE_NOHASHDIR=1
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "${JOBS:-$(nproc)}" --target orvogame gamedata
cd build/gamedata
exec ../orvogame "$@"
