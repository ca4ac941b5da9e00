#!/bin/sh
# Renders each screen and dialog a player of the game can meet and the
# first frame and the middle of each level the world map points at into a folder of PNG
# files with an index.html page, for whoever works on the look, and puts the levels' first
# frames (and their middles) each on one contact sheet, contact_level.png and
# contact_middle.png, small, in the levels' order. The game runs headless on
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
# GALLERY_ONLY (shell patterns of run names, separated by spaces: front,
# shop, new, buy, notstar, results, lost, gameover, bonus, diamond_red ...,
# won, map1-1 ...) renders only those runs over the pictures already there.
[ -n "${GALLERY_ONLY:-}" ] || rm -f "$out"/*.png
rm -f "$out/index.html"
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

# poke FILE OFFSET VALUE [BYTES]: VALUE written little-endian into BYTES
# (default 4) bytes of FILE at OFFSET.
poke() {
  esc='' i=0
  while [ "$i" -lt "${4:-4}" ]; do
    esc="$esc$(printf '\\%03o' $(($3 >> (8 * i) & 255)))"
    i=$((i + 1))
  done
  # shellcheck disable=SC2059
  printf "$esc" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}

# player FOLDER FIELD=VALUE ...: the gallery's player in the folder, with
# the fields of its profile record (after the file's 28-byte header) set:
# at=S.L (the current and the furthest stage and level, from 0), score,
# lives, stars, bought=S.L (that bonus level bought); "old" clears the
# new-game flag, so that Play leads to the world map.
player() {
  file=$work/$1/profile.dat
  shift
  cp "$work/profile.dat" "$file"
  for field in "$@"; do
    value=${field#*=}
    case $field in
      at=*) for at in 32 36; do poke "$file" $((28 + at)) "${value%.*}"; done
            for at in 40 52; do poke "$file" $((28 + at)) "${value#*.}"; done ;;
      score=*) poke "$file" $((28 + 44)) "$value" ;;
      lives=*) poke "$file" $((28 + 48)) "$value" ;;
      stars=*) poke "$file" $((28 + 56)) "$value" ;;
      bought=*) poke "$file" $((28 + 64 + (${value%.*} * 20 + ${value#*.}) * 8 + 4)) 1 1 ;;
      old) poke "$file" $((28 + 1666)) 0 1 ;;
      *) echo "gallery: no profile field $field" >&2; exit 1 ;;
    esac
  done
}

# wanted NAME: whether the run of that name is one GALLERY_ONLY asks for.
wanted() {
  [ -n "${GALLERY_ONLY:-}" ] || return 0
  set -f
  for pattern in $GALLERY_ONLY; do
    # shellcheck disable=SC2254
    case $1 in $pattern) set +f; return 0 ;; esac
  done
  set +f
  return 1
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
    ORVO_SETTINGS_FILE=settings.dat "$game" --virtual-clock --draw-only-shots --input-script=script.txt \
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
# From the main menu (Play, with a player past the new game) to the world
# map, its Play, and on from the level loading screen: the level shows from
# about update 1200.
to_map='150 wait-loading\n330 key 13\n470 key 13\n'
to_level="${to_map}700 key 13\n1100 key 13\n"

echo "gallery: screens and dialogs" >&2
if wanted front; then
  folder a profile
  # Each splash picture fully shown: the first once the start-up fade has
  # cleared (update 51) and before its own fade-out begins (update 53), the
  # second in the middle of its showing.
  run a 490 "$menu" 51:screen_splash_1 110:screen_splash_2 300:screen_loading 480:screen_main_menu
  folder b profile
  run b 570 "$menu$(click 470 400 252)" 560:dialog_player
  folder c profile
  run c 760 "$menu$(click 470 400 252)$(click 540 240 442)640 char Gallery\n650 key 13\n" \
    630:dialog_name 750:dialog_name_taken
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
fi
# The shop's first visit opens its tutorial; its OK, then the world map.
if wanted shop; then
  folder l profile
  run l 1050 "$menu$(click 470 400 432)$(click 660 400 402)$(click 840 680 554)" \
    650:dialog_shop_tutorial 800:screen_shop 1040:screen_world_map
fi
# A new game: the opening slides, the first level's loading with its tip,
# the level with its story, the game menu.
if wanted new; then
  folder m profile
  run m 1700 "$menu$(click 470 400 192)1000 click 730 578\n1290 key 13\n1600 keydown 27\n1601 keyup 27\n" \
    700:screen_story_slides 1280:screen_level_loading 1550:screen_first_level_story 1690:dialog_game_menu
fi

echo "gallery: the world map's dialogs" >&2
# Stars enough for the bonus level 1-4 when it is the current one: the
# offer to buy it; Yes sends the stars off to it.
if wanted buy; then
  folder buy profile
  player buy at=0.3 stars=7 old
  run buy 900 "${to_map}700 click 310 342\n" 650:dialog_buy_level 780:screen_world_map_star_flight
fi
# Too few stars: the bonus point before the current one tells so, when the
# pointer rests on it and when it is clicked.
if wanted notstar; then
  folder notstar profile
  player notstar at=0.4 stars=2 old
  run notstar 1560 "${to_map}1300 move 430 260\n1420 click 430 260\n" \
    1400:screen_world_map_tooltip 1550:dialog_not_enough_stars
fi

echo "gallery: a level played" >&2
# 1-3 run through: the gate crumbles and opens, the level's end, its results.
if wanted results; then
  folder results profile
  player results at=0.2 old
  run results 2900 "${to_level}1250 keydown 39\n1950 keyup 39\n2600 key 13\n" \
    1850:play_gate_opening 2450:play_level_complete 2850:dialog_level_results
fi
# A life lost in the pit of the objects' test level (test-map mode); the
# last one, in 1-2, ends the game.
if wanted lost; then
  folder lost profile
  player lost at=0.1
  cp "$data/data/maps/objects_test.map" "$work/lost/test.map"
  cp "$data/data/maps/objects_test.wrf" "$work/lost/test.wrf"
  run lost 1310 '150 wait-loading\n330 key 13\n700 keydown 39\n' 1300:play_life_lost
fi
if wanted gameover; then
  folder gameover profile
  player gameover at=0.1 lives=1 old
  # Up the two steps out of 1-2's gorge (the jumps of its recorded run),
  # then on into its first spiked ditch.
  run gameover 2700 "${to_level}1250 keydown 39\n1517 keydown 32\n1529 keyup 32\n1584 keydown 32\n1596 keyup 32\n1900 keyup 39\n2200 key 13\n" \
    2100:play_game_over 2650:screen_game_over
fi
# The bonus level 1-4, bought, its first coins taken, then won at once by
# the typed code: its results count the stars the score earned.
if wanted bonus; then
  folder bonus profile
  player bonus at=0.3 bought=0.3 old
  run bonus 2300 "${to_level}1250 keydown 39\n1500 keyup 39\n1510 char quhopstar\n1750 key 13\n" \
    2290:dialog_bonus_results
fi
# The level before each stage's last, won by the typed code: its results
# lead to the stage's diamond slides.
stage=0
for show in red yellow green blue magenta; do
  if wanted "diamond_$show"; then
    level=$(echo "5 6 7 6 5" | cut -d' ' -f$((stage + 1)))
    folder "diamond_$show" profile
    player "diamond_$show" "at=$stage.$level" old
    run "diamond_$show" 2600 "${to_level}1250 char quhopstar\n1500 key 13\n1700 key 13\n" \
      2100:screen_diamond_${show}_1 2550:screen_diamond_${show}_2
  fi
  stage=$((stage + 1))
done
# The last level won: the final slides with their epilogue, the fireworks,
# the highscore table with the new entry.
if wanted won; then
  folder won profile
  player won at=4.6 score=123450 old
  run won 3400 "${to_level}1250 char quhopstar\n1500 key 13\n2600 click 730 578\n3000 click 400 542\n" \
    1450:play_game_won 1680:screen_final_1 2150:screen_final_2 2900:screen_win 3390:dialog_highscores_new_entry
fi

echo "gallery: the levels" >&2
for map in "$data"/data/maps/map[0-9]-[0-9].map; do
  name=$(basename "$map" .map)
  wanted "$name" || continue
  folder "$name" profile
  # The profile's current level is the one the HUD names.
  stage=${name#map}
  player "$name" at=$((${stage%-*} - 1)).$((${stage#*-} - 1))
  cp "$map" "$work/$name/test.map"
  cp "${map%.map}.wrf" "$work/$name/test.wrf"
  run "$name" 570 '150 wait-loading\n330 key 13\n' "560:level_${name#map}"
done

echo "gallery: the levels' middles" >&2
# Each level's middle: its editor map with the hero moved to the middle of
# the level, falling from near its top onto whatever lies there, shown once
# he has landed.
datagen=$(cd "$build" && pwd)/datagen
for tmx in "$root"/data/levels/map[0-9]-[0-9].tmx; do
  name=$(basename "$tmx" .tmx)
  wanted "$name" || continue
  folder "mid$name" profile
  stage=${name#map}
  player "mid$name" at=$((${stage%-*} - 1)).$((${stage#*-} - 1))
  width=$(sed -n 's/.*name="map_width" type="int" value="\([0-9]*\)".*/\1/p' "$tmx")
  cp "$root/data/levels/art.tsx" "$work/mid$name/"
  # Named as the level, so that it shows that level's own scenery.
  sed "s/\(type=\"Hero\" x=\"\)[^\"]*\" y=\"[^\"]*\"/\1$((width / 2))\" y=\"200\"/" "$tmx" >"$work/mid$name/$name.tmx"
  "$datagen" --convert-level "$work/mid$name/$name.tmx" "$work/mid$name/test.map" >/dev/null
  run "mid$name" 720 '150 wait-loading\n330 key 13\n' "710:middle_${name#map}"
done

# Contact sheets: every level's first frame (and every middle) a quarter
# of its size on one picture, eight to a row in the levels' order, each
# under a strip with its number; python3 (of the setup's packages) and
# its standard library read and write the PNG files.
contact_sheet() {
  python3 - "$@" <<'PYTHON'
import struct, sys, zlib

# Digits and the dash, 3 x 5 pixels, rows from the top, bit 2 the left.
GLYPHS = {'0': [7, 5, 5, 5, 7], '1': [2, 6, 2, 2, 7], '2': [7, 1, 7, 4, 7], '3': [7, 1, 7, 1, 7],
          '4': [5, 5, 7, 1, 1], '5': [7, 4, 7, 1, 7], '6': [7, 4, 7, 5, 7], '7': [7, 1, 1, 1, 1],
          '8': [7, 5, 7, 5, 7], '9': [7, 5, 7, 1, 7], '-': [0, 0, 7, 0, 0]}

def read_png(path):
    data = open(path, 'rb').read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        raise SystemExit(path + ': not a PNG file')
    at, idat = 8, []
    w = h = bpp = 0
    while at + 8 <= len(data):
        n, kind = struct.unpack('>I4s', data[at:at + 8])
        body = data[at + 8:at + 8 + n]
        if kind == b'IHDR':
            w, h, depth, colour, _, _, interlace = struct.unpack('>IIBBBBB', body)
            if depth != 8 or colour not in (2, 6) or interlace:
                raise SystemExit(path + ': not an 8-bit RGB or RGBA picture')
            bpp = 4 if colour == 6 else 3
        elif kind == b'IDAT':
            idat.append(body)
        at += 12 + n
    raw = zlib.decompress(b''.join(idat))
    stride = w * bpp
    rows, prev = [], bytearray(stride)
    for y in range(h):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        if f == 1:
            for i in range(bpp, stride):
                line[i] = (line[i] + line[i - bpp]) & 255
        elif f == 2:
            line = bytearray((a + b) & 255 for a, b in zip(line, prev))
        elif f == 3:
            for i in range(stride):
                line[i] = (line[i] + (((line[i - bpp] if i >= bpp else 0) + prev[i]) >> 1)) & 255
        elif f == 4:
            for i in range(stride):
                a = line[i - bpp] if i >= bpp else 0
                b, c = prev[i], (prev[i - bpp] if i >= bpp else 0)
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return w, h, bpp, rows

def write_png(path, w, h, pixels):
    raw = b''.join(b'\x00' + bytes(pixels[y * w * 3:(y + 1) * w * 3]) for y in range(h))
    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body) & 0xffffffff)
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)) +
                chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))

out, files = sys.argv[1], sys.argv[2:]
cell_w, cell_h, label, columns, scale = 200, 150, 9, 8, 4
rows = (len(files) + columns - 1) // columns
W, H = columns * cell_w, rows * (cell_h + label)
sheet = bytearray([24, 24, 24] * (W * H))
for n, path in enumerate(files):
    w, h, bpp, picture = read_png(path)
    left, top = (n % columns) * cell_w, (n // columns) * (cell_h + label)
    for y in range(min(cell_h, h // scale)):
        line = picture[y * scale]
        at = ((top + label + y) * W + left) * 3
        for x in range(min(cell_w, w // scale)):
            sheet[at + x * 3:at + x * 3 + 3] = line[x * scale * bpp:x * scale * bpp + 3]
    name = path.rsplit('/', 1)[-1].rsplit('.', 1)[0].split('_')[-1]
    for k, ch in enumerate(name):
        for gy, bits in enumerate(GLYPHS.get(ch, [0] * 5)):
            for gx in range(3):
                if bits >> (2 - gx) & 1:
                    at = ((top + 2 + gy) * W + left + 4 + k * 4 + gx) * 3
                    sheet[at:at + 3] = b'\xff\xff\xff'
write_png(out, W, H, sheet)
PYTHON
}
for section in level middle; do
  set -- "$out"/"$section"_*.png
  [ -f "$1" ] || continue
  contact_sheet "$out/contact_$section.png" "$@"
  echo "gallery: the contact sheet $out/contact_$section.png" >&2
done

# The page: the pictures under their names, screens, dialogs, levels.
{
  echo '<!DOCTYPE html><html><head><meta charset="utf-8"><title>Gallery</title>'
  echo '<style>body{font-family:sans-serif;background:#222;color:#eee}figure{display:inline-block;margin:8px}'
  echo 'img{width:400px;border:1px solid #555}figcaption{text-align:center}</style></head><body>'
  for section in screen dialog play level middle; do
    case $section in
      screen) title=Screens ;; dialog) title=Dialogs ;; play) title="In play" ;; level) title="Levels: first frames" ;;
      middle) title="Levels: their middles" ;;
    esac
    [ -f "$out/contact_$section.png" ] && echo "<p><a href=\"contact_$section.png\">All on one sheet</a></p>"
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
