#!/bin/sh
# Installs what is missing, builds the program and the default asset pack,
# and plays the show; arguments go to the program (`--seconds 20`,
# `--window`, ...). On a machine without a display it says so and records
# the show to brovanel.mp4 beside the README instead.
#
# build/ is this script's own build folder (scripts/test.sh uses
# build-test/), and every cache setting it relies on is given here, so that
# neither script's configuration leaks into the other's.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBROVANEL_WERROR=OFF -DBROVANEL_SANITIZE=OFF \
    -DBROVANEL_PACK=ON >/dev/null
# What playing needs (the program, the pack with its generator) and what
# `cmake --install build` installs besides (the tools, the icon).
cmake --build build -j"$(nproc)" --target installable

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec build/brovanel --data build/pack "$@"
fi

video="$(pwd)/brovanel.mp4"
echo "play: no display here (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
echo "play: recording the show to $video instead; this takes a few minutes." >&2
build/brovanel --data build/pack --capture "$video" "$@"
echo "play: the show is in $video" >&2
