#!/bin/sh
# A window through a sound server keeps to the headless show: starts a
# PulseAudio server of its own with a null sink (in the scratch folder, no
# root), records the sink's monitor, and plays the first 16 s (the title,
# which ends on a cue, and the start of the gallery) in a window on a
# private X server with SDL's pulseaudio driver. The gallery must start at
# its headless show time from the music's start, to the ms; the sound must
# be the song's own render from its start; the run must end 16 s after its
# sound was first heard, give or take what a busy machine may add (no less
# than 0.3 s short of it, at most 3 s over); and the frames must reach the
# screen within 50 ms of their music, in the median.
#   pulse_sync.sh BROVANEL PACK_FOLDER SOURCE_DIR
# Exit status 77 (skipped) when pulseaudio, parec, pactl, python3, Xvfb,
# openbox or xdotool is missing.
set -u
program=$1
pack=$2
source_dir=$3
seconds=16

for tool in pulseaudio parec pactl python3; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipped: $tool is not installed"
        exit 77
    fi
done
. "$(dirname "$0")/support_x11.sh"
report="$source_dir/bench/pulse_sync.py"

export XDG_RUNTIME_DIR="$work/run" PULSE_RUNTIME_PATH="$work/run/pulse" PULSE_STATE_PATH="$work/state"
export PULSE_SERVER="unix:$work/run/native" PULSE_COOKIE="$work/cookie"
mkdir -p "$work/run/pulse" "$work/state"
pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
    --load="module-null-sink sink_name=brovanel_test rate=48000" \
    --load="module-native-protocol-unix auth-anonymous=1 socket=$work/run/native" >"$work/pulse.log" 2>&1 &
pids="$pids $!"
up=no
for _ in $(seq 1 50); do
    if pactl info >/dev/null 2>&1; then
        up=yes
        break
    fi
    sleep 0.1
done
if [ "$up" != yes ]; then
    echo "FAIL: the sound server did not start"
    cat "$work/pulse.log"
    exit 1
fi

# The song's render and the headless timeline.
"$program" --capture "$work/render" --size 320x200 --seconds "$seconds" --verbose --no-config \
    --data "$pack" 2>"$work/headless.log" >/dev/null || { echo "FAIL: the headless render failed"; exit 1; }
mv "$work/render/audio.wav" "$work/render.wav"

python3 "$report" record "$work/rec.raw" "$work/rec.times" brovanel_test.monitor 2>/dev/null &
recorder=$!
pids="$pids $recorder"
# A fresh server's first stream (the recorder's) may stand a while before
# it runs: the show starts once the recording does.
for _ in $(seq 1 50); do
    [ -s "$work/rec.times" ] && break
    sleep 0.1
done
sleep 0.3
SDL_AUDIODRIVER=pulseaudio python3 "$report" run "$work/run.times" "$program" --window --scale 1 --size 320x200 \
    --seconds "$seconds" --verbose --quiet --data "$pack" --frame-times "$work/window.times" \
    2>"$work/window.log" >/dev/null
status=$?
sleep 0.3
kill "$recorder" 2>/dev/null
cat "$work/window.log"
if [ "$status" -ne 0 ]; then
    echo "FAIL: the window's run ended with status $status"
    exit 1
fi
if ! python3 "$report" report "$work" >"$work/report"; then
    echo "FAIL: the run could not be read against its recording"
    exit 1
fi
cat "$work/report"

failed=0
figure() {
    sed -n "1s/.* $1=\([^ ]*\).*/\1/p" "$work/report"
}
# Each scene change at its headless time, to the ms.
if ! grep -q "gallery +0\$" "$work/report"; then
    echo "FAIL: the gallery did not start at its headless time from the music's start"
    failed=1
fi
check() {
    if ! awk -v v="$2" -v lo="$3" -v hi="$4" 'BEGIN { exit !(v != "" && v >= lo && v <= hi) }'; then
        echo "FAIL: $1 is $2, not within $3 to $4"
        failed=1
    fi
}
check "the sound heard as the song's render (s)" "$(figure recording_equals_render_s)" 1 1000
check "the run's wall time after its sound started (s)" "$(figure wall_after_sound_s)" $((seconds * 10 - 3))e-1 $((seconds + 3))
check "the picture's median time after its sound (ms)" "$(figure picture_minus_sound_median_ms)" -50 50
exit "$failed"
