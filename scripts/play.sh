#!/bin/sh
# Installs what is missing, builds (with the default asset pack) and plays
# the show. On a machine without a display it says so and records the show
# to brovanel.mp4 beside the README instead.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec build/brovanel --data build/pack "$@"
fi

video="$(pwd)/brovanel.mp4"
echo "play: no display here (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
echo "play: recording the show to $video instead; this takes a few minutes." >&2
build/brovanel --data build/pack --capture "$video" "$@"
echo "play: the show is in $video" >&2
