#!/bin/sh
# Checks every level map of the folder: with the converter (the data
# generator, datagen) given, each must convert into a playable level (its
# message, naming the map, the object and its place, when it does not; a
# fall that kills out of sight of its ledge is refused there too, see
# tools/mapwriter/blind_drops.hpp);
# then each must load and save with the map editor's headless export (no
# display needed). Skipped (exit 77) when neither can run: no converter
# given and the editor (tiled) not installed.
#   scripts/check_level_maps.sh <levels folder> [<datagen>]
set -eu
levels=${1:?usage: check_level_maps.sh <levels folder> [<datagen>]}
datagen=${2:-}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
status=0
count=0
if [ -n "$datagen" ]; then
  for map in "$levels"/*.tmx; do
    [ -e "$map" ] || continue
    count=$((count + 1))
    if ! "$datagen" --convert-level "$map" "$out/level.map"; then
      echo "check_level_maps: the converter refuses $map"
      status=1
    fi
  done
  echo "check_level_maps: $count maps converted"
fi
if ! command -v tiled >/dev/null 2>&1; then
  echo "check_level_maps: the map editor (tiled) is not installed: not opened in it"
  [ -n "$datagen" ] && [ "$count" -gt 0 ] && exit $status
  [ -n "$datagen" ] && { echo "check_level_maps: no maps in $levels"; exit 1; }
  exit 77
fi
count=0
# The editor itself sometimes dies at exit under load (an abort or a signal,
# status above 128) after a good export; such a run is tried again, up to
# three times. A map it refuses (a plain error status) fails at once.
export_map() {
  QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$out" \
    tiled --export-map "$1" "$2" >"$out/log" 2>&1
}
for map in "$levels"/*.tmx; do
  [ -e "$map" ] || continue
  count=$((count + 1))
  saved="$out/$(basename "$map")"
  tries=0
  while :; do
    tries=$((tries + 1))
    rm -f "$saved"
    rc=0
    export_map "$map" "$saved" || rc=$?
    if [ "$rc" -eq 0 ] && [ -s "$saved" ]; then
      break
    fi
    if [ "$rc" -le 128 ] || [ "$tries" -ge 3 ]; then
      echo "check_level_maps: the editor cannot open $map (status $rc, try $tries):"
      cat "$out/log"
      status=1
      break
    fi
  done
done
if [ "$count" -eq 0 ]; then
  echo "check_level_maps: no maps in $levels"
  exit 1
fi
echo "check_level_maps: $count maps open in the editor"
exit $status
