#!/bin/sh
# A window whose show fails always ends, and with status 1: the pack is
# damaged under a running window show (BROVANEL.DAT emptied while the title
# plays, so that the gallery cannot load), and the box "Error #2" drawn over
# the picture is then closed by SIGTERM, by --seconds running out, by the
# bound on an unanswered box (BROVANEL_BOX_SECONDS), or answered (Return,
# then a click on the box with the reason). While a box stands the program
# waits without spinning: its own processor time over two seconds of box is
# bounded. Before any window, the size question and the box of a pack
# damaged from the start are the system's, in a process group of their
# own: SIGTERM ends the program (143 for the question, 1 for the damaged
# pack) and leaves no box behind, and an unanswered question plays at
# 640x480. A show that did not fail, ended by SIGTERM or SIGINT, gives
# 128 + the signal. A display server killed under the show ends it with
# the program's own line and status 2, not Xlib's.
#   window_boxes.sh BROVANEL PACK_FOLDER
# Exit status 77 (skipped) when Xvfb, openbox, xdotool or xwininfo is
# missing. Every
# wait polls with a generous timeout; none is a pass criterion.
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

# Polls for a line in a log: true once it is there (at most 60 s).
wait_for_line() {
    for _ in $(seq 1 600); do
        grep -q -- "$1" "$2" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

# Polls until process $1 has ended (at most 60 s); false if it has not.
wait_for_end() {
    for _ in $(seq 1 600); do
        kill -0 "$1" 2>/dev/null || return 0
        sleep 0.1
    done
    return 1
}

# Polls for a window named $1 (at most 30 s). SDL's box of the system is
# not a window xdotool finds by its name; xwininfo lists it.
wait_for_window() {
    for _ in $(seq 1 300); do
        xwininfo -root -tree 2>/dev/null | grep -q -F "\"$1\": (" && return 0
        sleep 0.1
    done
    return 1
}

# The processor time process $1 has used so far, in clock ticks, all its
# threads (not its children: the checkpoint helper plays the show ahead).
cpu_ticks() {
    awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null
}
ticks_per_second=$(getconf CLK_TCK)

# Processes left over that were started for case $1 (their command line
# names the case's folder): a box still standing.
leftovers() {
    ps -eo pid=,args= | grep -F -- "$work/$1/" | grep -v grep
}

# Starts the program for case $1 with its own copy of the pack (unless
# the case made its own), in the background, with the rest as arguments
# (environment first, as env takes them); its pid in $show, its stderr in
# $work/$1.log.
start_show() {
    name=$1
    shift
    if [ ! -d "$work/$name/pack" ]; then
        mkdir -p "$work/$name/pack"
        cp "$pack/BROVANEL.DAT" "$pack/BROVANEL.S3M" "$work/$name/pack/"
    fi
    env "$@" --no-config --data "$work/$name/pack" >/dev/null 2>"$work/$name.log" &
    show=$!
    pids="$pids $show"
}

# --- the pack damaged under the show: the box in the window -------------------------
# --start 12.5s: the title plays its last 1.9 s (after the window opens and
# the title's pictures are read), then the gallery reads its own.
#   damage_under_show CASE BOX_SECONDS [OPTION]...
damage_under_show() {
    name=$1
    box_seconds=$2
    shift 2
    start_show "$name" BROVANEL_BOX_SECONDS="$box_seconds" "$program" --window --scale 1 --size 320x200 \
        --verbose --quiet --start 12.5s "$@"
    if ! wait_for_line "starting at title" "$work/$name.log"; then
        fail "$name: the show did not start"
        cat "$work/$name.log"
        return 1
    fi
    : >"$work/$name/pack/BROVANEL.DAT"
    if ! wait_for_line "DEBUG: Error #2" "$work/$name.log"; then
        fail "$name: no box for the gallery that could not load"
        cat "$work/$name.log"
        return 1
    fi
    return 0
}

# Checks how case $1 ended: its status ($2) and a line its log must hold
# ($3); and that a box that closed by itself left the rest unshown.
check_end() {
    name=$1
    failed_before=$failed
    if ! wait_for_end "$show"; then
        fail "$name: still running 60 s after its box should have closed"
        kill -KILL "$show" 2>/dev/null
    fi
    wait "$show"
    status=$?
    [ "$status" -eq "$2" ] || fail "$name: status $status, not $2"
    grep -q -- "$3" "$work/$name.log" || fail "$name: no line \"$3\""
    if [ "$(grep -c "closed by itself" "$work/$name.log")" -gt 1 ]; then
        fail "$name: a box was shown after one had closed by itself"
    fi
    if [ "$failed" -ne "$failed_before" ]; then
        cat "$work/$name.log"
    fi
    echo "$name: status $status"
}

reason="BROVANEL.DAT: not an asset archive"

# SIGTERM, after two seconds of box in which the program's own processor
# time is bounded (the music plays on; the box's pump looks every 10 ms).
if damage_under_show term 600; then
    sleep 0.5
    before=$(cpu_ticks "$show")
    sleep 2
    after=$(cpu_ticks "$show")
    if [ -n "$before" ] && [ -n "$after" ]; then
        used=$((after - before))
        echo "term: $used ticks of $ticks_per_second a second used in 2 s of box"
        [ "$used" -le "$ticks_per_second" ] || fail "term: the box used $used ticks in 2 s: it spins"
    else
        fail "term: the show ended while its box stood"
    fi
    kill -TERM "$show"
    check_end term 1 "closed by itself: SIGTERM came"
    grep -q -- "$reason" "$work/term.log" || fail "term: the reason did not go out"
fi

# --seconds 4 from 12.5 s: the show's time runs out 2.1 s into the box.
if damage_under_show seconds 600 --seconds 4; then
    check_end seconds 1 "closed by itself: the show's time (--seconds) ran out"
fi

# Nobody answers: the bound closes it.
if damage_under_show bound 2; then
    check_end bound 1 "closed by itself: nobody answered it in 2 s"
fi

# Answered: Return closes "Error #2", a click the box with the reason.
if damage_under_show answered 600; then
    window=$(xdotool search --name '^Brovanel$' | head -n 1)
    sleep 0.5
    xdotool windowactivate --sync "$window" >/dev/null 2>&1
    xdotool key Return
    if wait_for_line "$reason" "$work/answered.log"; then
        sleep 0.5
        xdotool mousemove --window "$window" 100 100 click 1
    else
        fail "answered: Return did not close the first box"
    fi
    check_end answered 1 "$reason"
    grep -q "closed by itself" "$work/answered.log" && fail "answered: a box closed by itself"
fi

# --- before any window: the system's boxes, in a process group of their own --------
# The size question, ended by SIGTERM: 143, and its box goes with it.
start_show question-term "$program" --window --scale 1
if wait_for_window "Brovanel/Varnook win32 port by Teliv/Skevrin"; then
    kill -TERM "$show"
    check_end question-term 143 "the size question was closed by a signal: SIGTERM came"
else
    fail "question-term: no size question"
    kill -KILL "$show"
fi
sleep 0.5
leftovers question-term && fail "question-term: a process of the question is left"

# Unanswered, it plays at 640x480.
start_show question-bound BROVANEL_BOX_SECONDS=2 "$program" --window --scale 1 --seconds 1
check_end question-bound 0 "the size question closed by itself (nobody answered it in 2 s); playing at 640x480"

# A pack damaged from the start, its box ended by SIGTERM: status 1.
mkdir -p "$work/damaged/pack"
cp "$pack/BROVANEL.S3M" "$work/damaged/pack/"
head -c 1000 "$pack/BROVANEL.DAT" >"$work/damaged/pack/BROVANEL.DAT"
start_show damaged "$program" --window --scale 1 --size 320x200
if wait_for_window "Brovanel"; then
    kill -TERM "$show"
    check_end damaged 1 "closed by itself: SIGTERM came"
else
    fail "damaged: no box for the damaged pack"
    kill -KILL "$show"
fi
sleep 0.5
leftovers damaged && fail "damaged: a process of the box is left"

# --- a show that did not fail, ended by a signal: 128 + the signal ---------------
for signal in TERM:143 INT:130; do
    start_show "show-${signal%:*}" "$program" --window --scale 1 --size 320x200 --verbose
    if wait_for_line "start title" "$work/show-${signal%:*}.log"; then
        kill "-${signal%:*}" "$show"
        check_end "show-${signal%:*}" "${signal#*:}" "the show was ended by SIG${signal%:*}"
    else
        fail "show-${signal%:*}: the show did not start"
        kill -KILL "$show"
    fi
done

# --- the display server killed under the show: status 2 and our line ---------------
# A server of its own: the one after BROVANEL_TEST_DISPLAY, or a free one.
if [ -n "${BROVANEL_TEST_DISPLAY:-}" ]; then
    echo $((BROVANEL_TEST_DISPLAY + 1)) >"$work/lost.display"
    Xvfb ":$(cat "$work/lost.display")" -screen 0 640x480x24 -nolisten tcp >"$work/lost.xvfb.log" 2>&1 &
else
    Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$work/lost.display" >"$work/lost.xvfb.log" 2>&1 &
fi
lost_server=$!
pids="$pids $lost_server"
for _ in $(seq 1 100); do
    [ -s "$work/lost.display" ] && DISPLAY=":$(cat "$work/lost.display")" xdotool getdisplaygeometry \
        >/dev/null 2>&1 && break
    sleep 0.1
done
lost_display=":$(cat "$work/lost.display")"
start_show lost DISPLAY="$lost_display" "$program" --window --scale 1 --size 320x200 --verbose
if wait_for_line "start title" "$work/lost.log"; then
    sleep 1
    kill "$lost_server"
    check_end lost 2 "the display $lost_display went away"
    grep -q "X connection" "$work/lost.log" && fail "lost: Xlib's own line came out"
else
    fail "lost: the show did not start on $lost_display"
    cat "$work/lost.log"
fi

[ "$failed" -eq 0 ] && echo "window boxes: passed"
exit "$failed"
