#!/bin/sh
# Installs what is missing, builds the program and the default asset pack,
# and plays the show; arguments go to the program (`--seconds 20`,
# `--window`, ...). On a machine without a display it says so and records
# the show to brovanel.mp4 beside the README instead, first saying how
# long and how large the recording will be.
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

# What is recorded, from the arguments (which all go to the capture as
# they are): the quality (the one --help names the default when none is
# given), and the stretch of the show.
help=$(build/brovanel --help)
quality=$(echo "$help" | sed -n 's/.* \([a-z]*\) (the default; .*/\1/p')
start=""
seconds=""
previous=""
for argument do
    case $previous in
    --quality) quality=$argument ;;
    --start) start=$argument ;;
    --seconds) seconds=$argument ;;
    esac
    case $argument in
    --quality=*) quality=${argument#*=} ;;
    --start=*) start=${argument#*=} ;;
    --seconds=*) seconds=${argument#*=} ;;
    esac
    previous=$argument
done

# Seconds of show a headless run plays with these arguments (a second or
# two): the time of the last line it logs, less that of its --start.
show_length() {
    build/brovanel --data build/pack --headless --verbose --quiet "$@" 2>&1 |
        awk -F '[][]' '/^brovanel: \[/ { split($2, t, " "); last = t[1] }
                       / start: at / { split($2, t, " "); from = t[1] }
                       END { if (last != "") printf "%.1f", last - from }'
}
whole=$(show_length)
part=$(show_length ${start:+"--start=$start"} ${seconds:+"--seconds=$seconds"})
# The whole show's size at this quality, as --help states it.
whole_mb=$(echo "$help" | sed -n "s/.* $quality (\(the default; \)\{0,1\}[a-z]* CRF [0-9]*: \([0-9]*\) MB.*/\2/p")
if [ -n "$whole" ] && [ -n "$part" ] && [ -n "$whole_mb" ]; then
    # A part of the show is estimated at the whole show's rate; its scenes
    # differ (the tunnel's seconds are the largest, the title's the smallest).
    awk -v p="$part" -v w="$whole" -v m="$whole_mb" -v q="$quality" -v v="$video" 'BEGIN {
        printf "play: recording %d:%02d of the show (%.1f s) to %s instead, at --quality %s: about %.0f MB%s.\n",
               int(p / 60), int(p % 60), p, v, q, m * p / w, p < w - 0.5 ? " (at the whole show'"'"'s average rate)" : "" }' >&2
else
    echo "play: recording the show to $video instead." >&2
fi
build/brovanel --data build/pack --capture "$video" "$@"
echo "play: the show is in $video" >&2
