#!/bin/sh
# The window show through a sound server, as a desktop plays it: for each
# of RUNS runs (default 3) starts a PulseAudio server of its own with a null
# sink (no root, in a private folder), records the sink's monitor with
# parec, time-stamped, and plays the first SECONDS (default 20) of the show
# in a window on a private X server (Xvfb and openbox) with SDL's
# pulseaudio driver. Each run prints how long after the program's launch
# its sound was first heard, the wall time from then to its exit, where
# each frame reached the screen against the moment its music was heard
# (median, 5th and 95th percentile and worst, in ms), and each scene's start
# from the music's start against the headless show's; then the medians.
# The song's frame 0 is found in the recording by the song's headless
# render, which the recording must equal (doc/sound-servers.md).
#   sh bench/pulse_sync.sh BUILD PACK [RUNS] [SECONDS]
# CORES=6,7 runs the show under taskset -c 6,7; BUSY_LOOPS=N puts N shell
# busy loops beside it (on CORES too when given); DISPLAY_NUMBER picks the X
# display (default 97).
set -eu
build=$1
pack=$2
runs=${3:-3}
seconds=${4:-20}
here=$(cd "$(dirname "$0")" && pwd)
for tool in pulseaudio pactl parec Xvfb openbox python3; do
    command -v "$tool" >/dev/null 2>&1 || { echo "pulse_sync: $tool is missing" >&2; exit 1; }
done
pin=""
[ -n "${CORES:-}" ] && pin="taskset -c $CORES"

work=$(mktemp -d "${TMPDIR:-/tmp}/brovanel-pulse-XXXXXX")
pids=""
server=""
cleanup() {
    for pid in $server $pids; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

# A server of its own, nobody else's: its socket, state and runtime files in
# the scratch folder.
export XDG_RUNTIME_DIR="$work/run" PULSE_RUNTIME_PATH="$work/run/pulse" PULSE_STATE_PATH="$work/state"
export PULSE_SERVER="unix:$work/run/native" PULSE_COOKIE="$work/cookie"
mkdir -p "$work/run/pulse" "$work/state"
start_server() {
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
        --load="module-null-sink sink_name=brovanel_sync rate=48000" \
        --load="module-native-protocol-unix auth-anonymous=1 socket=$work/run/native" >"$work/pulse.log" 2>&1 &
    server=$!
    for _ in $(seq 1 40); do
        pactl info >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    echo "pulse_sync: the sound server did not start:" >&2
    cat "$work/pulse.log" >&2
    exit 1
}
stop_server() {
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
    server=""
}

Xvfb ":${DISPLAY_NUMBER:-97}" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids="$pids $!"
export DISPLAY=":${DISPLAY_NUMBER:-97}"
sleep 1
openbox >/dev/null 2>&1 &
pids="$pids $!"
sleep 1

# The song's render and the headless timeline.
"$build/brovanel" --capture "$work/render" --size 320x200 --seconds "$seconds" --verbose --no-config \
    --data "$pack" 2>"$work/headless.log" >/dev/null
cp "$work/render/audio.wav" "$work/render.wav"
rm -rf "$work/render"

for _ in $(seq 1 "${BUSY_LOOPS:-0}"); do
    $pin sh -c 'while :; do :; done' &
    pids="$pids $!"
done

: >"$work/figures"
for run in $(seq 1 "$runs"); do
    start_server
    python3 "$here/pulse_sync.py" record "$work/rec.raw" "$work/rec.times" brovanel_sync.monitor &
    recorder=$!
    # A fresh server's first stream (the recorder's) may stand a while
    # before it runs: the show starts once the recording does.
    for _ in $(seq 1 50); do
        [ -s "$work/rec.times" ] && break
        sleep 0.1
    done
    sleep 0.3
    SDL_AUDIODRIVER=pulseaudio python3 "$here/pulse_sync.py" run "$work/run.times" $pin "$build/brovanel" \
        --window --scale 1 --size 320x200 --seconds "$seconds" --verbose --quiet --no-config --data "$pack" \
        --frame-times "$work/window.times" 2>"$work/window.log" >/dev/null || {
        echo "pulse_sync: run $run failed:" >&2
        cat "$work/window.log" >&2
        exit 1
    }
    sleep 0.3
    kill "$recorder" 2>/dev/null || true
    wait "$recorder" 2>/dev/null || true
    stop_server
    echo "run $run:"
    python3 "$here/pulse_sync.py" report "$work" | tee "$work/report"
    head -n 1 "$work/report" >>"$work/figures"
    [ -n "${PULSE_SYNC_KEEP:-}" ] && cp -r "$work" "$PULSE_SYNC_KEEP.$run"
done

echo "medians of $runs runs:"
python3 - "$work/figures" <<'PY'
import sys
rows = [dict(kv.split("=") for kv in line.split()) for line in open(sys.argv[1])]
keys = ["start_delay_s", "wall_after_sound_s", "first_frame_after_sound_ms", "picture_minus_sound_median_ms",
        "picture_minus_sound_p95_ms", "picture_minus_sound_worst_ms"]
for k in keys:
    values = sorted(float(r[k]) for r in rows)
    print("  %s %.3f (runs: %s)" % (k, values[len(values) // 2], " ".join(r[k] for r in rows)))
PY
