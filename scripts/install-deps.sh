#!/bin/sh
# Installs the Debian packages that building, running and testing need.
# Idempotent: asks apt only for what is missing, and runs `apt-get update`
# only when something is missing.
set -eu

PACKAGES="
build-essential cmake pkg-config
libsdl2-dev libopenmpt-dev libgif-dev libpng-dev libdeflate-dev libfreetype-dev
libimagequant-dev libjpeg62-turbo-dev
libxxhash-dev
fonts-dejavu-core
libgtest-dev libgmock-dev libbenchmark-dev
clang libclang-rt-14-dev
ffmpeg xvfb xauth
openbox xdotool x11-apps x11-utils
pulseaudio pulseaudio-utils
debootstrap lintian desktop-file-utils appstream
"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
        missing="$missing $p"
    fi
done

if [ -z "$missing" ]; then
    exit 0
fi

echo "install-deps: installing:$missing" >&2
# Through apt-get.sh, which waits while another apt holds the lock.
here=$(cd "$(dirname "$0")" && pwd)
sh "$here/apt-get.sh" update -q
# shellcheck disable=SC2086
sh "$here/apt-get.sh" install -y -q --no-install-recommends $missing
