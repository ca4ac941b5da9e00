#!/bin/sh
# Renders each screen and dialog of the game and the first frame of each
# level the world map points at into a folder of PNG files with an
# index.html page, for whoever works on the look. The game runs headless on
# the generated sample data with the virtual clock, driven by input scripts.
#
#   scripts/gallery.sh [FOLDER]      (default build/gallery)
#
# It builds the game and the data first (in build/, or ORVO_BUILD_DIR).
set -eu
cd "$(dirname "$0")/.."
root=$PWD
build=${ORVO_BUILD_DIR:-build}
out=${1:-$build/gallery}

export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
export CCACHE_NOHASHDIR=1
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j "${JOBS:-3}" --target orvogame gamedata >/dev/null
game=$(cd "$build" && pwd)/orvogame
data=$(cd "$build/gamedata" && pwd)

mkdir -p "$out"
out=$(cd "$out" && pwd)
rm -f "$out"/*.png "$out/index.html"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 700 "$work"

# A fresh working folder that sees the data; with "profile", the gallery's
# player (windowed) is in it.
folder() {
  dir=$work/$1
  rm -rf "$dir"
  mkdir -p "$dir"
  chmod 700 "$dir"
  ln -s "$data/data" "$dir/data"
  ln -s "$data/main.pak" "$dir/main.pak"
  if [ "${2:-}" = profile ]; then cp "$work/profile.dat" "$dir/"; fi
}

# run FOLDER QUIT SCRIPT [UPDATE:NAME ...]: plays the script and saves the
# frames after the updates as NAME.png in the gallery.
run() {
  dir=$work/$1 quit=$2 script=$3
  shift 3
  printf '%b' "$script" >"$dir/script.txt"
  shots=
  for shot in "$@"; do
    shots="$shots --screenshot-at=${shot%%:*}:$out/${shot#*:}.png"
  done
  # shellcheck disable=SC2086
  (cd "$dir" && XDG_RUNTIME_DIR="$dir" ORVO_VIDEO=headless ORVO_AUDIO=offline \
    ORVO_SETTINGS_FILE=settings.dat "$game" --virtual-clock --input-script=script.txt \
    $shots --quit-after="$quit" >"$dir/output.txt" 2>&1) ||
    { echo "gallery: the run for $* failed; its output:" >&2; cat "$dir/output.txt" >&2; exit 1; }
}

# The gallery's player: typed into the name dialog that a game without
# players opens, the window asked for with Alt+Enter, saved when the game ends.
folder setup
run setup 560 '150 wait-loading\n330 key 13\n480 char Gallery\n490 keydown 18\n492 key 13\n494 keyup 18\n520 key 13\n'
cp "$work/setup/profile.dat" "$work/profile.dat"

# To the main menu, then the pointer rests in a corner.
menu='150 wait-loading\n330 key 13\n460 move 795 595\n'
# main-menu BUTTON-CENTRE: a click at update 470.
click() { printf '%s' "$1 click $2 $3\n"; }

echo "gallery: screens and dialogs" >&2
folder a profile
run a 490 "$menu" 40:screen_splash 300:screen_loading 480:screen_main_menu
folder b profile
run b 570 "$menu$(click 470 400 252)" 560:dialog_player
folder c profile
run c 660 "$menu$(click 470 400 252)$(click 540 240 442)" 650:dialog_name
folder d profile
run d 660 "$menu$(click 470 400 252)$(click 540 400 442)" 650:dialog_delete
folder e profile
run e 570 "$menu$(click 470 400 312)" 560:dialog_options
folder f profile
run f 660 "$menu$(click 470 400 312)$(click 540 280 382)" 650:dialog_controls
folder g profile
run g 760 "$menu$(click 470 400 312)$(click 540 280 382)$(click 640 490 338)" 750:dialog_key_change
folder h profile
run h 660 "$menu$(click 470 400 312)$(click 540 520 382)" 650:dialog_credits
folder i profile
run i 570 "$menu$(click 470 400 372)" 560:dialog_highscores
folder j profile
run j 660 "$menu$(click 470 400 372)$(click 540 520 510)" 650:dialog_clear_scores
folder k profile
run k 570 "$menu$(click 470 400 492)" 560:dialog_exit
# The shop's first visit opens its tutorial; its OK, then the world map.
folder l profile
run l 1050 "$menu$(click 470 400 432)$(click 660 400 402)$(click 840 680 554)" \
  650:dialog_shop_tutorial 800:screen_shop 1040:screen_world_map
# A new game: the opening slides, the first level's loading with its tip,
# the level with its story, the game menu.
folder m profile
run m 1700 "$menu$(click 470 400 192)1000 click 730 578\n1290 key 13\n1600 keydown 27\n1601 keyup 27\n" \
  700:screen_story_slides 1280:screen_level_loading 1450:screen_first_level_story 1690:dialog_game_menu

echo "gallery: the levels" >&2
for map in "$data"/data/maps/map[0-9]-[0-9].map; do
  name=$(basename "$map" .map)
  folder "$name" profile
  cp "$map" "$work/$name/test.map"
  cp "${map%.map}.wrf" "$work/$name/test.wrf"
  run "$name" 570 '150 wait-loading\n330 key 13\n' "560:level_${name#map}"
done

# The page: the pictures under their names, screens, dialogs, levels.
{
  echo '<!DOCTYPE html><html><head><meta charset="utf-8"><title>Gallery</title>'
  echo '<style>body{font-family:sans-serif;background:#222;color:#eee}figure{display:inline-block;margin:8px}'
  echo 'img{width:400px;border:1px solid #555}figcaption{text-align:center}</style></head><body>'
  for section in screen dialog level; do
    case $section in screen) title=Screens ;; dialog) title=Dialogs ;; level) title="Levels: first frames" ;; esac
    echo "<h2>$title</h2>"
    for png in "$out"/"$section"_*.png; do
      [ -f "$png" ] || continue
      file=$(basename "$png")
      label=$(basename "$file" .png | sed "s/^${section}_//; s/_/ /g")
      echo "<figure><a href=\"$file\"><img src=\"$file\" alt=\"$label\"></a><figcaption>$label</figcaption></figure>"
    done
  done
  echo '</body></html>'
} >"$out/index.html"
count=$(ls "$out"/*.png | wc -l)
echo "gallery: $count pictures in $out (open $out/index.html)"
