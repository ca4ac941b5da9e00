#!/bin/sh
# Installs every Debian package the project needs to build, test and run.
# Idempotent and quiet: when everything is present it does nothing.
set -eu

PACKAGES="
  build-essential cmake ninja-build ccache pkg-config
  g++ clang libclang-rt-14-dev lld
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libsdl2-dev libx11-dev libxext-dev libxrender-dev
  zlib1g-dev libpng-dev libjpeg-dev libopenjp2-7-dev
  libvorbisidec-dev libogg-dev libmpg123-dev libxmp-dev
  libpixman-1-dev
  libfreetype-dev libfontconfig-dev fonts-dejavu-core
  libvorbis-dev xvfb xauth
  libgl-dev libgl1-mesa-dri
  stress-ng python3 git
  help2man desktop-file-utils appstream lintian dpkg-dev
  tiled
"
# The browser build (scripts/web.sh, which runs setup with --web) needs the
# browser compiler, a headless browser and the distribution's source lists;
# the game and its tests do not, so a plain setup leaves them out.
web=0
if [ "${1:-}" = --web ]; then
  web=1
  PACKAGES="$PACKAGES emscripten node-acorn chromium chromium-driver"
fi

# The browser build (scripts/web.sh) builds SDL2 and the decoders for the
# browser from the distribution's own source packages: the source lists of
# the same distribution are added beside its package lists once.
SOURCES=/etc/apt/sources.list.d/orvo-deb-src.sources
need_sources=""
if [ "$web" = 1 ] && [ ! -e "$SOURCES" ] && ! grep -rqs '^deb-src\|^Types:.*deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  need_sources=1
fi

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    missing="$missing $p"
  fi
done

[ -z "$missing$need_sources" ] && exit 0

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi

# Another install (on a fresh machine often the automatic updates) may hold
# the package lock. Wait for it up to ORVO_SETUP_LOCK_WAIT seconds (600),
# then fail with a clear error. apt-get waits for the dpkg lock itself
# (DPkg::Lock::Timeout); the lists and archive locks it does not wait for,
# so a run refused for a lock is tried again until the time is up.
lock_wait=${ORVO_SETUP_LOCK_WAIT:-600}
# The browser build's setup ends with status 75 when the package archive
# cannot be reached (no network): scripts/web.sh passes it on, and
# scripts/test.sh reports its browser test as skipped, not failed. apt-get
# update only warns when it cannot fetch the lists; the install that then
# finds no package, or cannot download one, is the failure.
unreachable=75
lists_unfetched=""
deadline=$(( $(date +%s) + lock_wait ))
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT

fetch_failed() {
  grep -q -e 'Failed to fetch' -e 'Unable to fetch' -e 'Temporary failure resolving' -e 'Could not resolve' \
    -e 'Could not connect' -e 'Unable to connect' "$1"
}

apt_get() {
  while :; do
    left=$(( deadline - $(date +%s) ))
    [ "$left" -gt 0 ] || left=0
    if $SUDO env DEBIAN_FRONTEND=noninteractive LC_ALL=C apt-get -o DPkg::Lock::Timeout="$left" "$@" \
         >/dev/null 2>"$errors"; then
      return 0
    fi
    if ! grep -q -i -e 'could not get lock' -e 'unable to lock' -e 'unable to acquire' "$errors"; then
      cat "$errors" >&2
      echo "setup: apt-get $1 failed" >&2
      if [ "$web" = 1 ] && { fetch_failed "$errors" ||
           { [ -n "$lists_unfetched" ] && grep -q -e 'Unable to locate package' -e 'has no installation candidate' "$errors"; }; }; then
        echo "setup: the package archive could not be reached" >&2
        exit "$unreachable"
      fi
      exit 1
    fi
    if [ "$(date +%s)" -ge "$deadline" ]; then
      echo "setup: another program still holds the package lock after ${lock_wait} s" \
           "(an install or the automatic updates); let it finish and run setup again" >&2
      exit 1
    fi
    [ -n "${waiting:-}" ] || echo "setup: waiting up to ${lock_wait} s for another install to release the package lock"
    waiting=1
    sleep 5
  done
}

if [ -n "$need_sources" ]; then
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  echo "setup: adding the source lists of debian $codename"
  printf '%s\n' "Types: deb-src" "URIs: http://deb.debian.org/debian" \
    "Suites: $codename $codename-updates" "Components: main" \
    "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" "" \
    "Types: deb-src" "URIs: http://deb.debian.org/debian-security" \
    "Suites: $codename-security" "Components: main" \
    "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" \
    | $SUDO tee "$SOURCES" >/dev/null
fi
echo "setup: installing$missing"
apt_get update -qq
if fetch_failed "$errors"; then
  cat "$errors" >&2
  lists_unfetched=1
fi
if [ -n "$missing" ]; then
  # shellcheck disable=SC2086
  apt_get install -y -qq --no-install-recommends $missing
fi
