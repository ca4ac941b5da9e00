#!/bin/sh
# Installs every Debian package the project needs to build, test and run.
# Idempotent and quiet: when everything is present it does nothing.
set -eu

PACKAGES="
  build-essential cmake ninja-build ccache pkg-config
  g++ clang libclang-rt-14-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libsdl2-dev
  zlib1g-dev libpng-dev libjpeg-dev libopenjp2-7-dev
  libvorbisidec-dev libogg-dev libmpg123-dev libxmp-dev
  libpixman-1-dev
  libfreetype-dev libfontconfig-dev fonts-dejavu-core
  libvorbis-dev xvfb xauth
  libgl-dev libgl1-mesa-dri
"

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    missing="$missing $p"
  fi
done

[ -z "$missing" ] && exit 0

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi
echo "setup: installing$missing"
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq >/dev/null
# shellcheck disable=SC2086
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing >/dev/null
