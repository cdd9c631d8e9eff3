#!/bin/sh
# The program's own video capture of a few scenes, at each --quality: the
# CPU time of the program and ffmpeg together, the size, and the SSIM of
# the video against the PNG frames of the same stretch (ffmpeg's ssim
# filter; the PNGs turned into yuv420p by ffmpeg; "All" weighs Y', Cb, Cr
# as 4:1:1). A program without --quality is run once, as it is.
# Usage: sh bench/capture_quality.sh PROGRAM PACK_DIR [SECONDS] [SCENE...]
set -eu
program=$1
pack=$2
seconds=${3:-10}
shift 2
[ $# -gt 0 ] && shift
scenes=${*:-tunnel closing}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if "$program" --help 2>&1 | grep -q -- "--quality"; then
    qualities="fast balanced best"
else
    qualities="-"
fi
for scene in $scenes; do
    "$program" --data "$pack" --capture "$work/png" --start "$scene" --seconds "$seconds" --size 640x480 2>/dev/null
    for quality in $qualities; do
        option=""
        [ "$quality" = "-" ] || option="--quality $quality"
        load=$(cut -d' ' -f1 /proc/loadavg)
        # shellcheck disable=SC2086
        /usr/bin/time -f "%U %S" -o "$work/time" "$program" --data "$pack" --capture "$work/video.mp4" \
            --start "$scene" --seconds "$seconds" --size 640x480 $option 2>/dev/null
        read -r user sys < "$work/time"
        ssim=$(ffmpeg -hide_banner -nostdin -i "$work/video.mp4" -framerate 60 -i "$work/png/frame-%06d.png" \
            -lavfi "[0:v]settb=1/60,setpts=N[out];[1:v]format=yuv420p,settb=1/60,setpts=N[ref];[out][ref]ssim=shortest=1" \
            -f null - 2>&1 | sed -n 's/.*SSIM Y:\([0-9.]*\).*All:\([0-9.]*\).*/Y \1  All \2/p')
        bytes=$(stat -c %s "$work/video.mp4")
        awk -v s="$scene" -v q="$quality" -v u="$user" -v y="$sys" -v b="$bytes" -v m="$ssim" -v l="$load" 'BEGIN {
            printf "%-8s quality %-8s CPU %5.2f s  %6.2f MB  SSIM %s  load %s\n", s, q, u + y, b / 1e6, m, l }'
        rm -f "$work/video.mp4"
    done
    rm -rf "$work/png"
done
