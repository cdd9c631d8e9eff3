#!/bin/sh
# Each --quality of a video capture, over the whole show (or its first
# SECONDS): the wall and CPU time of the program and its ffmpeg together
# (median of RUNS, default 3), the file's size (sound included) and its
# size per second of show, and the SSIM of its picture against the very
# frames the program handed the encoder (ffmpeg's ssim filter; "All"
# weighs Y', Cb, Cr 4:1:1).
#
# The reference frames are taken once, from the program's own pipe: a
# stand-in `ffmpeg` first on PATH copies the raw 4:2:0 it is fed to a file
# and passes it on to the real one (about 7.4 GB for the whole show at
# 640x480; WORK names a folder for it, default a new one in /tmp).
#
# With SETTINGS (each one argument: ffmpeg's encoder options, such as
# "-c:v libx264 -preset veryfast -crf 18"), ffmpeg alone encodes those
# reference frames with each instead (read from the file, as they come
# down the pipe; no sound), and the same figures are printed: the way
# candidates for a --quality are compared.
#
# Run it on the cores to measure on: taskset -c A,B sh bench/capture_quality.sh ...
# Usage: sh bench/capture_quality.sh BUILD_DIR PACK_DIR [SECONDS|all] [SETTINGS...]
set -eu
build=$(cd "$1" && pwd)
pack=$2
seconds=${3:-all}
[ $# -ge 2 ] && shift 2
[ $# -ge 1 ] && shift
runs=${RUNS:-3}
size=640x480
rate=60
real_ffmpeg=$(command -v ffmpeg)
work=${WORK:-}
if [ -z "$work" ]; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work/bin"
length=""
[ "$seconds" = all ] || length="--seconds $seconds"

# The program at one --quality (or none, when it has no such option) to
# $work/video.mp4, timed by $timer when it is set.
timer=""
capture() {
    option=""
    [ "$1" = "-" ] || option="--quality $1"
    # shellcheck disable=SC2086
    $timer "$build/brovanel" --data "$pack" --capture "$work/video.mp4" $length --size "$size" --fps "$rate" \
        $option 2>"$work/said" || { cat "$work/said" >&2; exit 1; }
}

raw="$work/reference.yuv"
if [ ! -s "$raw" ] || [ "$(cat "$work/reference.length" 2>/dev/null)" != "$seconds" ]; then
    # Only the run fed raw frames on its standard input copies them.
    cat > "$work/bin/ffmpeg" <<EOF
#!/bin/sh
case " \$* " in
*" -f rawvideo "*" -i pipe:0 "*) tee "$raw" | "$real_ffmpeg" "\$@";;
*) exec "$real_ffmpeg" "\$@";;
esac
EOF
    chmod +x "$work/bin/ffmpeg"
    rm -f "$raw"
    PATH="$work/bin:$PATH" capture -
    [ -s "$raw" ] || { echo "capture_quality: no raw frames reached ffmpeg's standard input" >&2; exit 1; }
    echo "$seconds" > "$work/reference.length"
    rm -f "$work/video.mp4"
fi
frame_bytes=$(echo "$size" | awk -F x '{ print $1 * $2 + 2 * int(($1 + 1) / 2) * int(($2 + 1) / 2) }')
frames=$(($(stat -c %s "$raw") / frame_bytes))
show_seconds=$(awk -v f="$frames" -v r="$rate" 'BEGIN { printf "%.2f", f / r }')
echo "reference: $frames frames ($show_seconds s) of $size yuv420p, as handed to the encoder"

# SSIM Y and All of $1 against the reference, frame by frame from the first.
ssim() {
    "$real_ffmpeg" -hide_banner -nostdin -i "$1" -f rawvideo -pix_fmt yuv420p -s "$size" -r "$rate" -i "$raw" \
        -lavfi "[0:v]settb=1/$rate,setpts=N[out];[1:v]settb=1/$rate,setpts=N[ref];[out][ref]ssim=shortest=1" \
        -f null - 2>&1 | sed -n 's/.*SSIM Y:\([0-9.]*\).*All:\([0-9.]*\).*/Y \1  All \2/p'
}

# ffmpeg alone with encoder options $1 on the reference, to $work/out.mkv.
encode() {
    # shellcheck disable=SC2086
    $timer "$real_ffmpeg" -hide_banner -loglevel error -nostdin -y -f rawvideo -pix_fmt yuv420p -s "$size" \
        -r "$rate" -i "$raw" $1 -f matroska "$work/out.mkv"
}

# Runs "$@" (capture or encode) RUNS times: the median wall and CPU time
# (children included) into $wall and $cpu, the load before the first into
# $load.
timed() {
    load=$(cut -d' ' -f1 /proc/loadavg)
    : > "$work/times"
    timer="/usr/bin/time -f %e_%U_%S -o $work/time"
    i=0
    while [ "$i" -lt "$runs" ]; do
        "$@"
        tr _ ' ' < "$work/time" | awk '{ print $1, $2 + $3 }' >> "$work/times"
        i=$((i + 1))
    done
    timer=""
    wall=$(cut -d' ' -f1 "$work/times" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
    cpu=$(cut -d' ' -f2 "$work/times" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
}

report() {
    bytes=$(stat -c %s "$2")
    quality=$(ssim "$2")
    awk -v n="$1" -v w="$wall" -v c="$cpu" -v b="$bytes" -v s="$show_seconds" -v q="$quality" -v l="$load" 'BEGIN {
        printf "%-48s wall %6.1f s  CPU %6.1f s  %7.1f MB  %5.3f MB/s  SSIM %s  load %s\n",
               n, w, c, b / 1e6, b / 1e6 / s, q, l }'
}

if [ $# -eq 0 ]; then
    qualities="-"
    "$build/brovanel" --help 2>&1 | grep -q -- "--quality" && qualities="fast balanced best"
    for quality in $qualities; do
        timed capture "$quality"
        report "quality $quality" "$work/video.mp4"
        rm -f "$work/video.mp4"
    done
else
    for settings in "$@"; do
        timed encode "$settings"
        report "$settings" "$work/out.mkv"
        rm -f "$work/out.mkv"
    done
fi
