#!/bin/sh
# A window on a busy machine keeps to the headless timeline: plays the title
# and the start of the gallery in a window on a private X server, with four
# busy loops beside it on the machine's cores and SDL's dummy audio device
# (a thread that pulls the music at real speed), and compares with the
# headless run: each scene starts within 60 ms of its headless time counted
# from the music's start, the same frames are made, and the picture keeps
# moving.
#   window_timing.sh BROVANEL PACK_FOLDER
# Exit status 77 (skipped) when Xvfb, openbox or xdotool is missing.
set -u
program=$1
pack=$2
seconds=20

. "$(dirname "$0")/support_x11.sh"

"$program" --headless --size 320x200 --seconds "$seconds" --verbose --data "$pack" 2>"$work/headless.log" >/dev/null

for _ in 1 2 3 4; do
    sh -c 'while :; do :; done' &
    pids="$pids $!"
done
"$program" --window --scale 1 --size 320x200 --seconds "$seconds" --verbose --quiet --data "$pack" \
    --frame-times "$work/window.times" 2>"$work/window.log" >/dev/null
status=$?
cat "$work/window.log"
if [ "$status" -ne 0 ]; then
    echo "FAIL: the window's run ended with status $status"
    exit 1
fi

failed=0
# Show time of a log line, in ms.
at() {
    sed -n "s/.*\[ *\([0-9]*\)\.\([0-9]*\) s\] $1\$/\1\2/p" "$2" | head -n 1 | sed 's/^0*\([0-9]\)/\1/'
}
music_headless=$(at "the music starts" "$work/headless.log")
music_window=$(at "the music starts" "$work/window.log")
for scene in title gallery; do
    h=$(at "start $scene" "$work/headless.log")
    w=$(at "start $scene" "$work/window.log")
    if [ -z "$h" ] || [ -z "$w" ]; then
        echo "FAIL: no start of $scene in both logs"
        failed=1
        continue
    fi
    off=$(( (w - music_window) - (h - music_headless) ))
    echo "$scene starts $off ms from its headless time"
    if [ "$off" -lt -60 ] || [ "$off" -gt 60 ]; then
        echo "FAIL: $scene starts more than 60 ms from its headless time"
        failed=1
    fi
done

# The frames made are those of the headless show, give or take the few
# of a scene change that comes a little later or earlier.
made_headless=$(sed -n 's/.*] gallery: \([0-9]*\) frames$/\1/p' "$work/headless.log")
made_window=$(grep -c '^gallery ' "$work/window.times")
made_title=$(grep -c '^title ' "$work/window.times")
echo "frames made: $made_title + $made_window in the window, headless gallery $made_headless"
if [ -z "$made_headless" ] || [ $((made_window - made_headless)) -lt -4 ] || [ $((made_window - made_headless)) -gt 4 ]; then
    echo "FAIL: the window made other frames than the headless show"
    failed=1
fi
# The picture kept moving: frames reached the screen in every second of
# the show, however busy the machine (how many of them on time depends on
# how much of the processor the show was left, so that is only printed).
awk -v seconds="$seconds" '
    $1 ~ /^#/ { next }
    { second = int($2 / 1000000); made[second]++ }
    $3 != "-" { shown[second]++; if ($3 - $2 <= 25000) on_time[second]++ }
    END {
        bad = 0
        for (s = 0; s < seconds; s++) {
            if (!shown[s]) { printf "second %d: no frame shown of %d made\n", s, made[s]; bad = 1 }
            total += made[s]; total_shown += shown[s]; total_on_time += on_time[s]
        }
        printf "%d frames made, %d shown, %d of them within 25 ms of their time\n", total, total_shown, total_on_time
        exit bad
    }' "$work/window.times" || {
    echo "FAIL: the picture stood still for a whole second"
    failed=1
}
[ "$failed" -eq 0 ] && echo "window timing: passed"
exit "$failed"
