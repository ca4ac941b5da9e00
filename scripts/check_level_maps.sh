#!/bin/sh
# Opens every level map of the folder with the map editor's headless export
# (no display needed): each must load and save. Skipped (exit 77) when the
# editor is not installed.
#   scripts/check_level_maps.sh <levels folder>
set -eu
levels=${1:?usage: check_level_maps.sh <levels folder>}
if ! command -v tiled >/dev/null 2>&1; then
  echo "check_level_maps: the map editor (tiled) is not installed: skipped"
  exit 77
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
status=0
count=0
for map in "$levels"/*.tmx; do
  [ -e "$map" ] || continue
  count=$((count + 1))
  if ! QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$out" \
       tiled --export-map "$map" "$out/$(basename "$map")" >"$out/log" 2>&1 ||
     [ ! -s "$out/$(basename "$map")" ]; then
    echo "check_level_maps: the editor cannot open $map:"
    cat "$out/log"
    status=1
  fi
done
if [ "$count" -eq 0 ]; then
  echo "check_level_maps: no maps in $levels"
  exit 1
fi
echo "check_level_maps: $count maps open in the editor"
exit $status
