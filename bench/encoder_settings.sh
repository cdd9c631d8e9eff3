#!/bin/sh
# x264 settings for a capture, compared on a few scenes: the CPU time of
# ffmpeg alone (raw frames read from a file, as they come down the pipe),
# the size, and the SSIM of the decoded video against the PNG frames the
# program writes (ffmpeg's ssim filter, the reference turned into yuv420p
# by the same conversion; "All" weighs Y, U, V as 4:1:1).
# Usage: sh bench/encoder_settings.sh BUILD_DIR PACK_DIR [SECONDS] [SCENE...]
# Each line of settings below is one run; edit the list to try others.
set -eu
build=$1
pack=$2
seconds=${3:-10}
shift 2
[ $# -gt 0 ] && shift
scenes=${*:-tunnel closing}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

settings() {
    cat <<'EOF'
rgb24   -c:v libx264 -preset veryfast -crf 18 -pix_fmt yuv420p
bgr0    -c:v libx264 -preset veryfast -crf 18 -pix_fmt yuv420p
yuv420p -c:v libx264 -preset veryfast -crf 18 -pix_fmt yuv420p
bgr0    -c:v libx264 -preset superfast -crf 18 -pix_fmt yuv420p
bgr0    -c:v libx264 -preset ultrafast -crf 18 -pix_fmt yuv420p
bgr0    -c:v libx264 -preset ultrafast -crf 14 -pix_fmt yuv420p
bgr0    -c:v libx264 -preset superfast -crf 16 -pix_fmt yuv420p
bgr0    -c:v libx264 -preset superfast -crf 16 -tune animation -pix_fmt yuv420p
bgr0    -c:v libx264 -preset veryfast -crf 18 -tune animation -pix_fmt yuv420p
bgr0    -c:v libx264 -preset faster -crf 18 -pix_fmt yuv420p
EOF
}

for scene in $scenes; do
    frames="$work/$scene"
    "$build/brovanel" --data "$pack" --capture "$frames" --start "$scene" --seconds "$seconds" \
        --size 640x480 2>/dev/null
    for format in rgb24 bgr0 yuv420p; do
        ffmpeg -hide_banner -loglevel error -framerate 60 -i "$frames/frame-%06d.png" \
            -f rawvideo -pix_fmt "$format" "$work/$scene.$format"
    done
    settings | while read -r format args; do
        load=$(cut -d' ' -f1 /proc/loadavg)
        # shellcheck disable=SC2086
        /usr/bin/time -f "%U %S" -o "$work/time" ffmpeg -hide_banner -loglevel error -nostdin -y \
            -f rawvideo -pix_fmt "$format" -s 640x480 -r 60 -i "$work/$scene.$format" $args \
            -f matroska "$work/out.mkv"
        read -r user sys < "$work/time"
        ssim=$(ffmpeg -hide_banner -nostdin -i "$work/out.mkv" -framerate 60 -i "$frames/frame-%06d.png" \
            -lavfi "[0:v]settb=1/60,setpts=N[out];[1:v]format=yuv420p,settb=1/60,setpts=N[ref];[out][ref]ssim=shortest=1" -f null - 2>&1 |
            sed -n 's/.*SSIM Y:\([0-9.]*\).*All:\([0-9.]*\).*/Y \1  All \2/p')
        bytes=$(stat -c %s "$work/out.mkv")
        awk -v s="$scene" -v f="$format" -v a="$args" -v u="$user" -v y="$sys" -v b="$bytes" \
            -v n="$seconds" -v q="$ssim" -v l="$load" 'BEGIN {
            printf "%-8s %-7s %-62s CPU %5.2f s (%4.0f fps)  %6.2f MB  SSIM %s  load %s\n",
                   s, f, a, u + y, n * 60 / (u + y), b / 1e6, q, l }'
    done
    rm -f "$work/$scene".*
    rm -rf "$frames"
done
