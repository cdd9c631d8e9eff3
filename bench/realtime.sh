#!/bin/sh
# The show in real time against its headless timeline, on a busy machine if
# asked: plays the first SECONDS (default 60) of the show in a window on a
# private X server (Xvfb and openbox) with BUSY_LOOPS shell busy loops
# beside it, and, when WEB_DIR is given, the page in headless Chromium the
# same way. Prints per scene: its start in the headless log and in the
# run's, how late its first frame reached the screen (real time against
# the show's, which the music's start sets equal), the frames made, shown
# and left out, and the 50th, 95th and 99th percentile and the worst
# interval between frames shown.
#   sh bench/realtime.sh BUILD PACK [BUSY_LOOPS] [SECONDS] [WEB_DIR]
# REALTIME_WINDOW=no plays only the page.
set -eu
build=$1
pack=$2
busy=${3:-0}
seconds=${4:-60}
web=${5:-}
here=$(cd "$(dirname "$0")" && pwd)

window=${REALTIME_WINDOW:-yes}
x_tools="Xvfb openbox xdotool"
[ "$window" = no ] && x_tools=""
for tool in $x_tools python3 ${web:+node}; do
    command -v "$tool" >/dev/null 2>&1 || { echo "realtime: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/brovanel-realtime-XXXXXX")
pids=""
cleanup() {
    for pid in $pids; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

# The headless timeline.
"$build/brovanel" --headless --data "$pack" --size 640x480 --seconds "$seconds" --verbose 2>"$work/headless.log"

if [ "$window" != no ]; then
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    pids="$pids $!"
    for _ in $(seq 1 20); do
        [ -s "$work/display" ] && break
        sleep 0.25
    done
    export DISPLAY=":$(cat "$work/display")"
    openbox >/dev/null 2>&1 &
    pids="$pids $!"
    sleep 1
    # No sound card here: without a device the song renders with the show's
    # clock, as it would in step with a sound card's own. (SDL's dummy device,
    # SDL_AUDIODRIVER=dummy, is a thread that sleeps a buffer's length between
    # pulls: on a busy machine it falls far behind real time, and the picture
    # then waits for it.)
    export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-none}"
fi

i=0
while [ "$i" -lt "$busy" ]; do
    sh -c 'while :; do :; done' &
    pids="$pids $!"
    i=$((i + 1))
done
if [ "$window" != no ]; then
    load_before=$(cut -d' ' -f1 /proc/loadavg)
    "$build/brovanel" --window --scale 1 --size 640x480 --data "$pack" --seconds "$seconds" --verbose \
        --frame-times "$work/window.times" 2>"$work/window.log" || {
        echo "realtime: the window's run failed:" >&2
        cat "$work/window.log" >&2
        exit 1
    }
    echo "window, 640x480 at scale 1, $busy busy loops (load average $load_before at the start, $(cut -d' ' -f1 /proc/loadavg) at the end)"
    python3 "$here/realtime_report.py" "$work/headless.log" "$work/window.log" "$work/window.times"
fi

if [ -n "$web" ]; then
    load_before=$(cut -d' ' -f1 /proc/loadavg)
    sh "$here/realtime_web.sh" "$web" "$seconds" "$work" >"$work/page.music" || {
        echo "realtime: the page's run failed:" >&2
        cat "$work/page.music" >&2
        exit 1
    }
    echo
    echo "page in headless Chromium, 640x480, $busy busy loops (load average $load_before at the start, $(cut -d' ' -f1 /proc/loadavg) at the end)"
    python3 "$here/realtime_report.py" "$work/headless.log" "$work/page.log" "$work/page.times"
    sed 's/^brovanel-page: /  /' "$work/page.music"
fi
