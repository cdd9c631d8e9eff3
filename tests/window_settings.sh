#!/bin/sh
# What a run on screen keeps in its settings file for the next one: the
# window's size and place as the viewer left them, and the mute; and the
# size question dismissed with Escape plays at 640x480 without keeping an
# answer, so that the next run asks again. Runs the program on a private X
# server with a window manager and drives it with xdotool.
#   window_settings.sh BROVANEL PACK_FOLDER
# Exit status 77 (skipped) when Xvfb, openbox, xdotool or xwininfo is
# missing. BROVANEL_TEST_DISPLAY picks the X display number.
set -u
program=$1
pack=$2

X11_TOOLS="Xvfb openbox xdotool xwininfo"
. "$(dirname "$0")/support_x11.sh"

failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}
conf="$XDG_CONFIG_HOME/brovanel/brovanel.conf"
question="Brovanel/Varnook win32 port by Teliv/Skevrin"

# The show's window, once it is there.
find_window() {
    for _ in $(seq 1 100); do
        id=$(xdotool search --name '^Brovanel$' 2>/dev/null | head -n 1)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# The window's place on the screen and its size: "X Y W H".
geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
        /Width:/ { w = $2 } /Height:/ { h = $2 } END { print x, y, w, h }'
}

# A setting's value in the file.
setting() {
    sed -n "s/^$1 = //p" "$conf"
}

# Ends the show with Escape and waits for it.
end_show() {
    xdotool windowactivate --sync "$1" >/dev/null 2>&1
    xdotool key Escape
    wait "$2"
}

# --- the window resized and moved, and muted --------------------------------
"$program" --window --size 640x480 --seconds 60 --data "$pack" >"$work/first.log" 2>&1 &
show=$!
pids="$pids $show"
window=$(find_window) || { echo "FAIL: no window appeared"; cat "$work/first.log"; exit 1; }
sleep 1
xdotool windowsize --sync "$window" 600 400
xdotool windowmove --sync "$window" 100 80
sleep 0.5
left=$(geometry "$window")
xdotool windowactivate --sync "$window" >/dev/null 2>&1
xdotool key m
sleep 0.3
end_show "$window" "$show"
echo "first run left its window at $left (x y width height)"
[ "$(setting muted)" = yes ] || fail "M did not keep muted = yes: $(cat "$conf")"
[ "$(setting window-size)" = 600x400 ] || fail "the window's size was not kept: $(cat "$conf")"
[ -n "$(setting window-position)" ] && [ "$(setting window-position)" != centred ] ||
    fail "the window's place was not kept: $(cat "$conf")"

# --- the next run: the same place and size, and muted -----------------------
"$program" --window --size 640x480 --seconds 60 --data "$pack" >"$work/second.log" 2>&1 &
show=$!
pids="$pids $show"
window=$(find_window) || { echo "FAIL: no window appeared the second time"; cat "$work/second.log"; exit 1; }
sleep 1
again=$(geometry "$window")
echo "second run opened its window at $again"
[ "$again" = "$left" ] || fail "the window opened at $again, not where it was left ($left)"
# M unmutes a run that started muted.
xdotool windowactivate --sync "$window" >/dev/null 2>&1
xdotool key m
sleep 0.3
end_show "$window" "$show"
[ "$(setting muted)" = no ] || fail "the second run did not start muted: M left muted = $(setting muted)"

# --- a kept size that does not fit the screen is not used -------------------
sed -i 's/^window-size = .*/window-size = 5000x4000/' "$conf"
"$program" --window --size 640x480 --seconds 60 --data "$pack" >"$work/large.log" 2>&1 &
show=$!
pids="$pids $show"
window=$(find_window) || { echo "FAIL: no window appeared with a size too large"; exit 1; }
sleep 1
large=$(geometry "$window")
echo "with window-size = 5000x4000 it opened at $large"
set -- $large
[ "$3" -le 1024 ] && [ "$4" -le 768 ] || fail "a window larger than the screen was opened: $large"
end_show "$window" "$show"

# --- the size question dismissed with Escape: 640x480, asked again ----------
rm -f "$conf"
"$program" --window --scale 1 --seconds 60 --data "$pack" >"$work/escape.log" 2>&1 &
show=$!
pids="$pids $show"
box=""
for _ in $(seq 1 300); do
    box=$(xwininfo -root -tree 2>/dev/null | grep -F "\"$question\": (" | awk '{ print $1 }' | head -n 1)
    [ -n "$box" ] && break
    sleep 0.1
done
if [ -z "$box" ]; then
    fail "no size question"
else
    sleep 0.5
    xdotool windowactivate --sync "$box" >/dev/null 2>&1 || xdotool windowfocus "$box"
    xdotool key Escape
    window=$(find_window) || fail "no window after Escape on the size question"
    if [ -n "$window" ]; then
        sleep 1
        set -- $(geometry "$window")
        [ "$3 $4" = "640 480" ] || fail "after Escape the window is $3x$4, not 640x480 at scale 1"
        end_show "$window" "$show"
    fi
    size=$(setting size)
    [ -z "$size" ] || [ "$size" = ask ] || fail "Escape on the size question kept size = $size"
fi
kill "$show" 2>/dev/null

[ "$failed" -eq 0 ] && echo "window settings: passed"
exit "$failed"
