#!/bin/sh
# A PNG-folder capture of the first SECONDS of the show on the cores given
# by TASKSET (default: taskset -c 0,1), RUNS times (default 3): each run's
# wall time, CPU time (user + sys), peak resident memory and the frames'
# bytes, then the medians, with the load average seen at the start.
# Usage: sh bench/capture_png.sh BUILD_DIR PACK_DIR [SECONDS] [RUNS]
set -eu
build=$1
pack=$2
seconds=${3:-60}
runs=${4:-3}
taskset_command=${TASKSET:-taskset -c 0,1}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
load=$(cut -d' ' -f1 /proc/loadavg)
i=1
while [ "$i" -le "$runs" ]; do
    rm -rf "$out/frames"
    mkdir "$out/frames"
    # shellcheck disable=SC2086
    /usr/bin/time -f "%e %U %S %M" -o "$out/time" $taskset_command \
        "$build/brovanel" --data "$pack" --headless --start 0s --seconds "$seconds" --size 640x480 \
        --capture "$out/frames/" 2>"$out/log" || { cat "$out/log" >&2; exit 1; }
    read -r wall user sys rss < "$out/time"
    bytes=$(du -sb "$out/frames" | cut -f1)
    frames=$(find "$out/frames" -name 'frame-*.png' | wc -l)
    echo "$wall $user $sys $rss $bytes $frames" >> "$out/runs"
    awk -v w="$wall" -v u="$user" -v y="$sys" -v r="$rss" -v b="$bytes" -v f="$frames" 'BEGIN {
        printf "run: wall %.2f s  CPU %.2f s  peak RSS %.1f MB  %d frames, %.1f MB\n",
               w, u + y, r / 1024, f, b / 1e6 }'
    i=$((i + 1))
done
sort -n "$out/runs" | awk -v n="$runs" -v l="$load" -v s="$seconds" '
    { wall[NR] = $1; cpu[NR] = $2 + $3; rss[NR] = $4; bytes = $5; frames = $6 }
    function median(a,   i, j, t, m) {
        for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
        m = int((n + 1) / 2); return n % 2 ? a[m] : (a[m] + a[m + 1]) / 2 }
    END {
        printf "median of %d: %s s of show to PNG: wall %.2f s (%.1fx real time)  CPU %.2f s  peak RSS %.1f MB  %d frames, %.1f MB  load %s\n",
               n, s, median(wall), s / median(wall), median(cpu), median(rss) / 1024, frames, bytes / 1e6, l }'
