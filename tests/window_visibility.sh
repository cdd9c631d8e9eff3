#!/bin/sh
# A window that loses the focus keeps drawing, and so does a full-screen
# one; a minimised one draws nothing. Runs the program in a window on a private X server with a
# window manager, takes the focus away (to an xmessage) or minimises the
# window with xdotool, and looks at the screen and at the --verbose frame
# counts.
#   window_visibility.sh BROVANEL PACK_FOLDER
# Exit status 77 (skipped) when Xvfb, openbox, xdotool, xwd or xmessage is
# missing. BROVANEL_TEST_DISPLAY picks the X display number; otherwise Xvfb
# takes a free one.
set -u
program=$1
pack=$2

X11_TOOLS="Xvfb openbox xdotool xwd xmessage md5sum"
. "$(dirname "$0")/support_x11.sh"

failed=0

# The show's window, once it is there.
find_window() {
    for _ in $(seq 1 40); do
        id=$(xdotool search --name '^Brovanel$' 2>/dev/null | head -n 1)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.25
    done
    return 1
}

# The frames a scene showed, from its --verbose line "title: N frames, ...".
frames_of() {
    sed -n "s/.*] $1: \([0-9]*\) frames.*/\1/p" "$2"
}

# --- focus taken by another window: the show keeps drawing -------------------
"$program" --window --scale 1 --size 320x200 --seconds 60 --verbose --data "$pack" >"$work/focus.log" 2>&1 &
show=$!
pids="$pids $show"
window=$(find_window) || { echo "FAIL: no window appeared"; cat "$work/focus.log"; exit 1; }
sleep 1
xmessage -geometry +0+0 "takes the focus" &
pids="$pids $!"
sleep 1
thief=$(xdotool search --name '^xmessage$' | head -n 1)
xdotool windowactivate --sync "$thief" >/dev/null 2>&1 || xdotool windowfocus "$thief"
sleep 0.5
if [ "$(xdotool getwindowfocus)" = "$window" ]; then
    echo "FAIL: the show's window kept the focus; the test cannot take it away"
    failed=1
fi
# The gallery scrolls all the time once its first photo is up: screenshots
# 0.5 s apart differ. (The title has pictures that stand for seconds.)
for _ in $(seq 1 120); do
    grep -q "start gallery" "$work/focus.log" && break
    sleep 0.5
done
if ! grep -q "start gallery" "$work/focus.log"; then
    echo "FAIL: the show without the focus did not reach the gallery within a minute"
    failed=1
fi
sleep 4
previous=""
changes=0
for shot in $(seq 1 6); do
    sum=$(xwd -id "$window" -silent 2>/dev/null | md5sum)
    if [ -n "$previous" ] && [ "$sum" != "$previous" ]; then
        changes=$((changes + 1))
    fi
    previous=$sum
    sleep 0.5
done
echo "without the focus: $changes of 5 screenshots differ from the one 0.5 s before"
if [ "$changes" -lt 4 ]; then
    echo "FAIL: the window stopped drawing when it lost the focus"
    failed=1
fi
kill "$show" 2>/dev/null
wait "$show"
cat "$work/focus.log"

# --- full-screen, the focus taken by another window: it keeps drawing --------
"$program" --fullscreen --size 640x480 --seconds 60 --verbose --data "$pack" >"$work/fullscreen.log" 2>&1 &
show=$!
pids="$pids $show"
window=$(find_window) || { echo "FAIL: no full-screen window appeared"; cat "$work/fullscreen.log"; exit 1; }
for _ in $(seq 1 120); do
    grep -q "start gallery" "$work/fullscreen.log" && break
    sleep 0.5
done
sleep 2
xmessage -geometry +0+0 "takes the focus" &
thief_pid=$!
pids="$pids $thief_pid"
sleep 1
thief=$(xdotool search --pid "$thief_pid" 2>/dev/null | head -n 1)
[ -n "$thief" ] || thief=$(xdotool search --name '^xmessage$' | tail -n 1)
xdotool windowactivate --sync "$thief" >/dev/null 2>&1 || xdotool windowfocus "$thief"
sleep 0.5
if [ "$(xdotool getwindowfocus)" = "$window" ]; then
    echo "FAIL: the full-screen window kept the focus; the test cannot take it away"
    failed=1
fi
# The whole screen (the full-screen picture with the other window over a
# corner of it), 1 s apart.
previous=""
changes=0
for shot in $(seq 1 4); do
    sum=$(xwd -root -silent 2>/dev/null | md5sum)
    if [ -n "$previous" ] && [ "$sum" != "$previous" ]; then
        changes=$((changes + 1))
    fi
    previous=$sum
    sleep 1
done
echo "full-screen without the focus: $changes of 3 screenshots differ from the one 1 s before"
if [ "$changes" -lt 3 ]; then
    echo "FAIL: the full-screen picture stood still when another window took the focus"
    failed=1
fi
kill "$show" "$thief_pid" 2>/dev/null
wait "$show"

# --- minimised: nothing is drawn, the show goes on ---------------------------
"$program" --window --scale 1 --size 320x200 --seconds 8 --verbose --data "$pack" >"$work/minimised.log" 2>&1 &
show=$!
pids="$pids $show"
window=$(find_window) || { echo "FAIL: no window appeared"; cat "$work/minimised.log"; exit 1; }
sleep 1
xdotool windowminimize --sync "$window" >/dev/null 2>&1 || xdotool windowminimize "$window"
wait "$show"
status=$?
cat "$work/minimised.log"
if [ "$status" -ne 0 ]; then
    echo "FAIL: the minimised run ended with status $status"
    failed=1
fi
# About a second of frames before the window went away (at most 60 a
# second), none in the seven seconds after.
frames=$(frames_of title "$work/minimised.log")
if [ -z "$frames" ] || [ "$frames" -gt 150 ]; then
    echo "FAIL: the minimised window showed ${frames:-no} frames in 8 s; expected those of its first second or two only"
    failed=1
fi
if ! grep -q "end title: time limit" "$work/minimised.log"; then
    echo "FAIL: the minimised show did not go on to its time limit"
    failed=1
fi

[ "$failed" -eq 0 ] && echo "window visibility: passed"
exit "$failed"
