#!/bin/sh
# A video capture against its floor, ffmpeg alone doing the same job: for
# each --quality (fast, balanced, best), the program's capture to .mp4 and
# ffmpeg encoding the very frames and sound the capture hands it, with the
# very arguments it is given (files in place of the pipes), timed side by
# side in one run; then the ratio of the two wall times, the CPU times, the
# SSIM of the capture against the frames handed to the encoder (ffmpeg's
# ssim filter; "All" weighs Y', Cb, Cr 4:1:1) and the sizes. The same again
# at --capture-size 1440x1080.
#
# The frames, the sound and the arguments are taken from the program itself:
# a stand-in for ffmpeg on PATH keeps what it is handed instead of encoding
# it, once per size (and records the arguments of each quality), so the
# benchmark follows whatever the qualities' settings are.
#
# Usage: [FLOOR_BEFORE=DIR] sh bench/capture_floor.sh BUILD PACK [SECONDS] [SCALED_SECONDS] [RUNS]
#   SECONDS         of show at 640x480 (default: the whole show)
#   SCALED_SECONDS  of show at 1440x1080 (default 60: its raw frames take
#                   2.3 MB each on disk, 8.4 GB a minute)
#   RUNS            timed runs of each, the median reported (default 3)
# Run it under the affinity to measure on, e.g. taskset -c 2,3 sh bench/...
# Each run's wall times go to standard error, the medians to standard output.
# The raw frames go to TMPDIR (or /tmp): 7.4 GB for the whole show at 640x480.
set -eu
build=$(cd "$1" && pwd)
pack=$(cd "$2" && pwd)
seconds=${3:-}
scaled_seconds=${4:-60}
runs=${5:-3}
# FLOOR_BEFORE=DIR: also time DIR/brovanel's capture in the same runs (an
# older build, against the same floor; at the frame's own size only).
before=${FLOOR_BEFORE:+$(cd "$FLOOR_BEFORE" && pwd)}
ffmpeg=$(command -v ffmpeg)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'exit 1' INT TERM

# The stand-in: its arguments into $FLOOR_ARGS; with $FLOOR_KEEP, the frames
# (its standard input) and the sound (the pipe named pipe:N) into files.
mkdir "$work/bin"
cat > "$work/bin/ffmpeg" <<'EOF'
#!/bin/sh
for a; do printf '%s\n' "$a"; done > "$FLOOR_ARGS"
keep=${FLOOR_KEEP:-/dev/null}
[ -n "${FLOOR_KEEP:-}" ] && keep_sound=$keep.sound keep_frames=$keep.yuv || keep_sound=/dev/null keep_frames=/dev/null
sound=""
for a; do
    case "$a" in pipe:0) ;; pipe:*) sound=${a#pipe:} ;; esac
done
cat "/dev/fd/$sound" > "$keep_sound" &
cat > "$keep_frames"
wait
EOF
chmod +x "$work/bin/ffmpeg"

# run_timed OUT COMMAND...: wall, user + sys (children included) into OUT.
run_timed() {
    out=$1
    shift
    /usr/bin/time -f "%e %U %S" -o "$out.time" "$@" > /dev/null 2> "$out.log" || {
        echo "capture_floor: failed: $*" >&2
        cat "$out.log" >&2
        exit 1
    }
    awk '{ printf "%s %.2f\n", $1, $2 + $3 }' "$out.time" >> "$out"
}

median() {
    sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

# measure LABEL LENGTH_OPTIONS SIZE_OPTIONS
measure() {
    label=$1
    length=$2
    size=$3
    # shellcheck disable=SC2086
    FLOOR_ARGS="$work/args.keep" FLOOR_KEEP="$work/raw" PATH="$work/bin:$PATH" \
        "$build/brovanel" --data "$pack" --capture "$work/keep.mp4" --size 640x480 $length $size 2> /dev/null
    rm -f "$work/keep.mp4"
    frame_size=$(awk 'p { print; exit } $0 == "-s" { p = 1 }' "$work/args.keep")
    for quality in fast balanced best; do
        FLOOR_ARGS="$work/args.$quality" PATH="$work/bin:$PATH" \
            "$build/brovanel" --data "$pack" --capture "$work/probe.mp4" --size 640x480 --seconds 0.1 \
            --quality "$quality" $size 2> /dev/null
        rm -f "$work/probe.mp4"
        # The same arguments, the files in place of the pipes and of the
        # program's open file.
        last=$(wc -l < "$work/args.$quality")
        awk -v raw="$work/raw" -v out="$work/alone.$quality.mp4" -v last="$last" '
            NR == 1 { print "'"$ffmpeg"'" }
            NR == last { print out; next }
            $0 == "pipe:0" { print "file:" raw ".yuv"; next }
            /^pipe:/ { print "file:" raw ".sound"; next }
            { print }' "$work/args.$quality" > "$work/alone.$quality"
        : > "$work/t.capture.$quality"
        : > "$work/t.alone.$quality"
        : > "$work/t.before.$quality"
    done
    load=$(cut -d' ' -f1 /proc/loadavg)
    for run in $(seq "$runs"); do
        for quality in fast balanced best; do
            rm -f "$work/capture.$quality.mp4" "$work/alone.$quality.mp4"
            # shellcheck disable=SC2086
            run_timed "$work/t.capture.$quality" "$build/brovanel" --data "$pack" \
                --capture "$work/capture.$quality.mp4" --size 640x480 --quality "$quality" $length $size
            if [ -n "$before" ] && [ -z "$size" ]; then
                rm -f "$work/before.$quality.mp4"
                # shellcheck disable=SC2086
                run_timed "$work/t.before.$quality" "$before/brovanel" --data "$pack" \
                    --capture "$work/before.$quality.mp4" --size 640x480 --quality "$quality" $length $size
            fi
            # shellcheck disable=SC2046
            run_timed "$work/t.alone.$quality" $(tr '\n' ' ' < "$work/alone.$quality")
        done
    done
    echo "$label: $(stat -c %s "$work/raw.yuv" | awk -v s="$frame_size" '{ printf "%s, %.1f GB of raw frames", s, $1 / 1e9 }'), $runs runs, load at the start $load, now $(cut -d' ' -f1 /proc/loadavg)"
    printf '%-9s %9s %9s %7s %10s %10s %16s %10s %10s\n' quality capture alone ratio "cap. CPU" "alone CPU" "SSIM Y, All" "capture" alone
    for quality in fast balanced best; do
        capture_wall=$(cut -d' ' -f1 "$work/t.capture.$quality" | median)
        alone_wall=$(cut -d' ' -f1 "$work/t.alone.$quality" | median)
        capture_cpu=$(cut -d' ' -f2 "$work/t.capture.$quality" | median)
        alone_cpu=$(cut -d' ' -f2 "$work/t.alone.$quality" | median)
        ssim=$("$ffmpeg" -hide_banner -nostdin -i "$work/capture.$quality.mp4" \
            -f rawvideo -pix_fmt yuv420p -s "$frame_size" -r 60 -i "$work/raw.yuv" \
            -lavfi "[0:v]settb=1/60,setpts=N[a];[1:v]settb=1/60,setpts=N[b];[a][b]ssim=shortest=1" -f null - 2>&1 |
            sed -n 's/.*SSIM Y:\([0-9.]*\).*All:\([0-9.]*\).*/\1, \2/p')
        printf '%-9s runs: capture %s; alone %s\n' "$quality" "$(cut -d' ' -f1 "$work/t.capture.$quality" | tr '\n' ' ')" \
            "$(cut -d' ' -f1 "$work/t.alone.$quality" | tr '\n' ' ')" >&2
        printf '%-9s %8.2fs %8.2fs %6.2fx %9.2fs %9.2fs %16s %8.1fMB %8.1fMB\n' "$quality" "$capture_wall" \
            "$alone_wall" "$(echo "$capture_wall $alone_wall" | awk '{ print $1 / $2 }')" "$capture_cpu" "$alone_cpu" \
            "$ssim" "$(stat -c %s "$work/capture.$quality.mp4" | awk '{ print $1 / 1e6 }')" \
            "$(stat -c %s "$work/alone.$quality.mp4" | awk '{ print $1 / 1e6 }')"
        if [ -n "$before" ] && [ -z "$size" ]; then
            before_wall=$(cut -d' ' -f1 "$work/t.before.$quality" | median)
            printf '%-9s %8.2fs %9s %6.2fx %9.2fs   (%s, the same runs)\n' "  before" "$before_wall" "" \
                "$(echo "$before_wall $alone_wall" | awk '{ print $1 / $2 }')" \
                "$(cut -d' ' -f2 "$work/t.before.$quality" | median)" "$before/brovanel"
        fi
    done
    rm -f "$work"/raw.* "$work"/*.mp4
}

measure "640x480" "${seconds:+--seconds $seconds}" ""
measure "--capture-size 1440x1080" "--seconds $scaled_seconds" "--capture-size 1440x1080"
