#!/bin/sh
# Captures of the first SECONDS of the show: PNG folder and MP4, with the
# CPU time of the program and its encoder (children included), the wall
# time and the size. Usage: sh bench/capture.sh BUILD_DIR PACK_DIR [SECONDS] [TARGET...]
# (the targets: frames/ for PNG, show.mp4 or any video name; both by default;
# extra arguments after the targets go to the program, such as --quality best)
set -eu
build=$1
pack=$2
seconds=${3:-40}
shift 2
[ $# -gt 0 ] && shift
targets=""
while [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; do
    targets="$targets $1"
    shift
done
targets=${targets:-frames/ show.mp4}
out=$(mktemp -d)
for target in $targets; do
    load=$(cut -d' ' -f1 /proc/loadavg)
    /usr/bin/time -f "%U %S %e" -o "$out/time" \
        "$build/brovanel" --data "$pack" --capture "$out/$target" --seconds "$seconds" --size 640x480 "$@" 2>/dev/null
    read -r user sys wall < "$out/time"
    bytes=$(du -sb "$out/$target" | cut -f1)
    awk -v n="$target" -v u="$user" -v y="$sys" -v w="$wall" -v b="$bytes" -v s="$seconds" -v l="$load" 'BEGIN {
        printf "%-8s %s s of show: CPU %.1f s  wall %.1f s  %.1fx real time (wall)  %.0f MB  load %s\n",
               n, s, u + y, w, s / w, b / 1e6, l }'
done
rm -rf "$out"
