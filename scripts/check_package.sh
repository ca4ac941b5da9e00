#!/bin/sh
# Follows the README's commands in their order on a fresh build folder: the
# build of the run command (scripts/run.sh), then `cmake --install` and
# `cpack -G DEB`. Then checks the package: its file list, the desktop entry
# and the AppStream metadata by their validators, lintian without errors,
# and the extracted tree playing headless with its data folder read-only,
# the player files in the player's application-data folder.
#   scripts/check_package.sh <build folder> [cmake options]
# The fresh folder is <build folder>-package, configured with the options
# given (those of the build, so that the compiler cache serves its compiles
# as it served the build's: the folder sits as deep as the build's) and
# with the generated data of <build folder> (ORVO_GAMEDATA_FROM, which the
# options may name otherwise).
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
shift
fresh=$build-package
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work" "$fresh"' EXIT
fail() { echo "check_package: $*" >&2; exit 1; }

# What the run command builds is what this check builds.
grep -q -- '--target installable' "$src/scripts/run.sh" ||
  fail "scripts/run.sh no longer builds the target installable, which this check builds before the install"
rm -rf "$fresh"
cmake -S "$src" -B "$fresh" -DORVO_TESTS=OFF -DORVO_BENCH=OFF "-DORVO_GAMEDATA_FROM=$build/gamedata" "$@" \
  >"$work/configure.log" 2>&1 || { cat "$work/configure.log" >&2; fail "configuring $fresh failed"; }
cmake --build "$fresh" --target installable >"$work/build.log" 2>&1 ||
  { cat "$work/build.log" >&2; fail "building the run command's target failed"; }
cmake --install "$fresh" --prefix "$work/prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "cmake --install right after the run command's build failed"; }
[ -x "$work/prefix/games/orvogame" ] || fail "the install holds no games/orvogame"
(cd "$fresh" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; fail "cpack right after the run command's build failed"; }
set -- "$work"/out/orvogame_*.deb
[ -f "$1" ] || fail "cpack made no package"
deb=$1

# The files the package must hold, each once, and nothing outside /usr.
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./||' >"$work/files"
app=org.orvo.OrvoCat
for f in usr/games/orvogame usr/share/orvogame/main.pak usr/share/orvogame/data/resources.dtm \
         usr/share/applications/$app.desktop usr/share/metainfo/$app.metainfo.xml \
         usr/share/man/man6/orvogame.6.gz usr/share/doc/orvogame/copyright \
         usr/share/doc/orvogame/changelog.Debian.gz \
         usr/share/icons/hicolor/16x16/apps/$app.png usr/share/icons/hicolor/32x32/apps/$app.png \
         usr/share/icons/hicolor/48x48/apps/$app.png usr/share/icons/hicolor/64x64/apps/$app.png \
         usr/share/icons/hicolor/128x128/apps/$app.png usr/share/icons/hicolor/256x256/apps/$app.png; do
  [ "$(grep -cx "$f" "$work/files")" = 1 ] || fail "the package does not hold $f once"
done
if grep -v -e '^usr/' -e '^$' "$work/files" >/dev/null; then
  fail "the package holds files outside /usr: $(grep -v -e '^usr/' -e '^$' "$work/files" | head -3)"
fi
# No file a run of the game leaves in its folder.
if grep -e 'profile\.dat' -e 'highscore\.dat' -e '\.lock$' "$work/files" >/dev/null; then
  fail "the package holds player files"
fi

mkdir "$work/tree"
dpkg-deb -x "$deb" "$work/tree"
desktop-file-validate "$work/tree/usr/share/applications/$app.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$work/tree/usr/share/metainfo/$app.metainfo.xml" >"$work/appstream.log" 2>&1 ||
  { cat "$work/appstream.log" >&2; fail "appstreamcli validate"; }
lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 ||
  { cat "$work/lintian.log" >&2; fail "lintian found errors"; }

# The extracted tree plays. Root writes anywhere whatever the modes: its run
# leaves the two capabilities that let it, as a player has neither.
chmod -R a-w "$work/tree/usr/share/orvogame"
mkdir "$work/start" "$work/appdata" "$work/runtime"
chmod 700 "$work/runtime"
as_player=
[ "$(id -u)" != 0 ] || as_player="setpriv --bounding-set=-dac_override,-dac_read_search"
(cd "$work/start" && XDG_DATA_HOME="$work/appdata" XDG_RUNTIME_DIR="$work/runtime" ORVO_VIDEO=headless \
   ORVO_AUDIO=offline ORVO_SETTINGS_FILE="$work/settings.dat" $as_player "$work/tree/usr/games/orvogame" \
   --virtual-clock --quit-after=300 --screenshot="$work/shot.png" >"$work/run.log" 2>&1) ||
  { cat "$work/run.log" >&2; fail "the extracted game did not run"; }
[ -s "$work/shot.png" ] || fail "the extracted game drew no frame"
[ -f "$work/appdata/Orvo Cat/.Orvo_Cat.lock" ] || fail "the player folder is not in XDG_DATA_HOME"
echo "check_package: $(basename "$deb") passes"
