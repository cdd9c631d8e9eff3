#!/bin/sh
# Seeks in a window at 640x480: SEEKS random seeks (backward anywhere: Left,
# Shift+Left, Page Up, Home, comma; forward up to a minute: Right,
# Shift+Right, Page Down), each timed from the key to its first frame on
# screen (the program's --verbose "seek:" lines), with the median and the
# worst; then a cold --start 4:20 timed to its first frame, five times; and
# what the checkpoints of the whole show take.
# Usage: sh bench/seek.sh BUILD_DIR PACK_DIR [SEEKS]
# Needs Xvfb, openbox and xdotool (scripts/install-deps.sh installs them)
# unless DISPLAY is set; TASKSET="taskset -c 0,1" keeps it to two cores.
set -eu
build=$(cd "$1" && pwd)
pack=$(cd "$2" && pwd)
seeks=${3:-20}
run=${TASKSET:-}
work=$(mktemp -d)
pids=""
cleanup() {
    for pid in $pids; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
    pids="$pids $!"
    for _ in $(seq 20); do [ -s "$work/display" ] && break; sleep 0.5; done
    export DISPLAY=":$(cat "$work/display")"
    openbox >/dev/null 2>&1 &
    pids="$pids $!"
    sleep 1
fi
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} XDG_CONFIG_HOME="$work/config"
load=$(cut -d' ' -f1 /proc/loadavg)

# The seeks, in a show played from its start.
$run "$build/brovanel" --window --size 640x480 --data "$pack" --verbose >"$work/seeks.log" 2>&1 &
show=$!
pids="$pids $show"
window=""
for _ in $(seq 50); do
    window=$(xdotool search --name '^Brovanel$' 2>/dev/null | head -1) && [ -n "$window" ] && break
    sleep 0.2
done
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
# The helper's checkpoints of the whole show are there within seconds.
sleep 4
i=0
seed=${SEED:-7}
while [ "$i" -lt "$seeks" ]; do
    # Where the show is: the last seek's landing, roughly.
    at=$(grep -o 'seek: at [0-9]*:[0-9.]*' "$work/seeks.log" | tail -1 | awk '{split($3, t, ":"); print int(t[1] * 60 + t[2])}')
    key=$(awk -v s="$seed" -v i="$i" -v at="${at:-0}" 'BEGIN {
        srand(s * 1000 + i)
        n = split("Left shift+Left Prior Home comma Right shift+Right Next", k, " ")
        # Forward only while a minute on stays well inside the show.
        pick = at > 190 ? 1 + int(rand() * 5) : 1 + int(rand() * n)
        print k[pick] }')
    xdotool key "$key"
    sleep "$(awk -v s="$seed" -v i="$i" 'BEGIN { srand(s * 7 + i); printf "%.2f", 0.6 + rand() * 0.6 }')"
    i=$((i + 1))
done
xdotool key Escape
wait "$show" || true
grep 'checkpoints:' "$work/seeks.log" | sed 's/^.*checkpoints:/checkpoints of the show:/'
grep -o 'on screen [0-9.]* ms' "$work/seeks.log" | grep -v '^$' | awk '{print $3}' | grep -c . >/dev/null ||
    { echo "no seek landed: see the log"; cat "$work/seeks.log"; exit 1; }
grep 'seek: at' "$work/seeks.log" | awk '{ for (f = 1; f <= NF; ++f) if ($f == "screen") print $(f + 1) }' | sort -n |
    awk -v l="$load" '{ v[NR] = $1 } END {
        printf "%d seeks at 640x480, key to frame on screen: median %.1f ms, worst %.1f ms (load %s)\n",
               NR, NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2, v[NR], l }'

# A cold start late in the show, to its first frame on screen.
for n in 1 2 3 4 5; do
    $run "$build/brovanel" --window --size 640x480 --data "$pack" --verbose --start 4:20 --seconds 0.1 2>&1 |
        awk '/start: at/ { for (f = 1; f <= NF; ++f) if ($f == "screen") print $(f + 1) }'
done | sort -n | awk '{ v[NR] = $1 } END {
    printf "--start 4:20, start to first frame on screen: best %.1f ms, median %.1f ms, worst %.1f ms\n",
           v[1], v[3], v[5] }'
