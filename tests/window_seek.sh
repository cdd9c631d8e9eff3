#!/bin/sh
# Seeking in a window lands on the whole show's frames. Plays the show in a
# 640x480 window on a private X server and drives it with xdotool as a
# viewer would, each key once the one before has taken effect:
#  - from the start: Right, Shift+Right, Left, Page Down, then P, comma,
#    F12, period, F12, period, period, F12, Escape;
#  - from 30 s on (the gallery, whose frames are 640x480): P, comma, F12,
#    period, F12, Escape;
#  - from a few seconds before the first refresh of the whole show that
#    shows no new frame (where a scene gives way to the next): P, Page Down
#    (paused, onto the next scene's first frame), comma (a landing between
#    two flips: the frame before is shown), F12, comma, F12, period,
#    period, F12, Escape.
# Then, against a headless run of the whole show:
#  - each seek lands on a frame of the whole show (its --verbose "seek: at"
#    line and its --frame-times line), the very frame its key asks for: the
#    one on screen 5 s on, 30 s on, 5 s back, the next scene's first, the
#    frame before or after the one on screen;
#  - each screenshot taken while paused is, pixel for pixel, the whole
#    show's frame there (made by a late start, tied to the whole show by
#    its digest);
#  - while paused, the screen shows the steps' frames and nothing else but
#    the frame Escape lets through on its way out (and in the tunnel its
#    white flashes, which Escape does not stop: NOT-BUGS.md);
#  - the program exits with status 0.
#   window_seek.sh BROVANEL PACK_FOLDER
# Exit status 77 (skipped) when Xvfb, openbox, xdotool, ffmpeg or ffprobe is
# missing.
set -u
program=$1
pack=$2

X11_TOOLS="Xvfb openbox xdotool ffmpeg ffprobe"
. "$(dirname "$0")/support_x11.sh"

failed=0
bad() {
    echo "FAIL: $*"
    failed=1
}

# --- the whole show, headless --------------------------------------------------
whole="$work/whole.digest"
"$program" --headless --size 640x480 --data "$pack" --digest "$whole" >/dev/null 2>"$work/whole.log" || {
    cat "$work/whole.log"
    echo "FAIL: the headless run of the whole show failed"
    exit 1
}
# Its frames: "index ms scene hash".
grep -E '^[0-9]+ [0-9]+ [a-z-]+ [0-9a-f]+$' "$whole" >"$work/whole.frames"

# --- a run in a window, driven by keys -----------------------------------------
# play_in_window NAME READY [OPTION...] -- KEY...
# Plays the show in a window with the options and, once a line of its log
# matches READY (the show plays), presses the keys in turn:
# a seek key waits until its landing is on screen (and while playing a
# little longer), F12 until its screenshot is written, Escape until the
# show has ended; "helper" waits until the copy of the program that sends
# the checkpoints of the whole show is done (without them a seek forward
# plays the way there: slower, the same frames). Leaves $work/NAME.log
# (--verbose), .out (stdout), .times (--frame-times) and the exit status in
# .status.
play_in_window() {
    name=$1
    ready=$2
    shift 2
    options=""
    while [ "$1" != "--" ]; do
        options="$options $1"
        shift
    done
    shift
    log="$work/$name.log"
    out="$work/$name.out"
    mkdir "$work/$name.shots"
    # shellcheck disable=SC2086
    "$program" --window --scale 1 --size 640x480 --verbose --quiet --data "$pack" \
        --frame-times "$work/$name.times" --screenshot-dir "$work/$name.shots" $options >"$out" 2>"$log" &
    show=$!
    pids="$pids $show"
    landings=0
    shots=0
    paused=false
    wait_for 30 window_up
    xdotool windowactivate --sync "$window" >/dev/null 2>&1 || xdotool windowfocus "$window"
    wait_for 60 count_at_least 1 "$ready" "$log"
    for key in "$@"; do
        case $key in
        helper) wait_for 120 helper_done ;;
        Right | shift+Right | Left | Next | comma | period)
            xdotool key "$key"
            landings=$((landings + 1))
            case $key in comma | period) paused=true ;; esac
            wait_for 60 count_at_least "$landings" '] seek: at ' "$log"
            # While playing, the show plays on a little before the next key.
            "$paused" || sleep 0.5
            ;;
        F12)
            xdotool key "$key"
            shots=$((shots + 1))
            wait_for 30 count_at_least "$shots" '^brovanel: screenshot ' "$out"
            ;;
        p)
            # Nothing to wait for: the keys after it are read after it.
            xdotool key "$key"
            if "$paused"; then paused=false; else paused=true; fi
            ;;
        Escape)
            xdotool key "$key"
            wait_for 30 show_ended
            ;;
        esac
    done
    wait "$show"
    echo $? >"$work/$name.status"
    echo "--- $name: the window's log"
    cat "$log"
    echo "--- $name: its output"
    cat "$out"
}

show_log() {
    echo "--- the window's log so far"
    cat "$log"
    echo "--- its output"
    cat "$out"
}

# Waits (up to $1 seconds, a tenth at a time) until the command in the
# other arguments succeeds; ends the test when the show has ended first or
# the time is up.
wait_for() {
    limit=$(($1 * 10))
    shift
    waited=0
    until "$@"; do
        if [ "$1" != show_ended ] && show_ended; then
            show_log
            echo "FAIL: the show ended while waiting for: $*"
            exit 1
        fi
        if [ "$waited" -ge "$limit" ]; then
            show_log
            echo "FAIL: no sign after $((limit / 10)) s of: $*"
            exit 1
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
}

count_at_least() {  # count_at_least N PATTERN FILE
    [ "$(grep -c -- "$2" "$3")" -ge "$1" ]
}
window_up() {
    window=$(xdotool search --name '^Brovanel$' 2>/dev/null | head -n 1)
    [ -n "$window" ]
}
helper_done() {
    ! ps -o stat=,args= --ppid "$show" 2>/dev/null | grep -v '^Z' | grep -q -- '--checkpoint-helper'
}
show_ended() {
    ! kill -0 "$show" 2>/dev/null
}

# --- checks of a run ---------------------------------------------------------------
# check_run NAME PAUSED_FROM SHOT_LANDINGS STEP...
# The run's landings are the steps' (Right shift+Right Left Next comma
# period); those from the PAUSED_FROM-th on were asked for while paused,
# and the screenshots were taken at the landings numbered in SHOT_LANDINGS.
check_run() {
    name=$1
    paused_from=$2
    shot_landings=$3
    shift 3
    steps="$*"
    status=$(cat "$work/$name.status")
    if [ "$status" -ne 0 ]; then
        bad "$name: the window's run ended with status $status"
    fi
    # "ms scene" of each landing, in order, from "seek: at M:SS.mmm in SCENE".
    sed -n 's/.*\] seek: at \([0-9]*\):\([0-9]*\)\.\([0-9]*\) in \([a-z-]*\),.*/\1 \2 \3 \4/p' "$work/$name.log" |
        awk '{ print $1 * 60000 + $2 * 1000 + $3, $4 }' >"$work/$name.landings"
    echo "$name: landings (ms scene):"
    sed 's/^/  /' "$work/$name.landings"
    # The frames shown in the window, "ms scene", in order.
    awk '$1 !~ /^#/ && $3 != "-" { print int($2 / 1000), $1 }' "$work/$name.times" >"$work/$name.shown"

    # Finds each landing among the frames shown (from the last back: the
    # steps while paused are the last frames shown, one after the other)
    # and checks it against the whole show.
    awk -v steps="$steps" -v paused_from="$paused_from" -v name="$name" '
        FILENAME == ARGV[1] { whole_ms[++frames] = $2; whole_scene[frames] = $3; index_of[$2] = frames; next }
        FILENAME == ARGV[2] { shown_ms[++shown] = $1; next }
        { landing_ms[++landings] = $1; landing_scene[landings] = $2 }
        # The last frame of the whole show at or before ms.
        function at_or_before(ms,    i) {
            for (i = frames; i > 1 && whole_ms[i] > ms; --i)
                ;
            return i
        }
        function problem(k, text) { printf "FAIL: %s: landing %d (%s) %s\n", name, k, step[k], text; bad = 1 }
        END {
            n = split(steps, step, " ")
            if (landings != n) {
                printf "FAIL: %s: %d seeks landed; %d were asked for\n", name, landings, n
                exit 1
            }
            for (k = n; k >= 1; --k) {
                s[k] = 0
                if (k >= paused_from && k < n) {
                    # Right before the next step: nothing came between.
                    if (shown_ms[s[k + 1] - 1] == landing_ms[k])
                        s[k] = s[k + 1] - 1
                    else
                        problem(k, "at " landing_ms[k] " ms is not the frame shown right before the next " \
                                   "step: the frame at " shown_ms[s[k + 1] - 1] " ms came between")
                } else {
                    for (i = k < n ? s[k + 1] - 1 : shown; i >= 1 && !s[k]; --i)
                        if (shown_ms[i] == landing_ms[k])
                            s[k] = i
                    if (!s[k])
                        problem(k, "at " landing_ms[k] " ms: no frame shown at that time in --frame-times")
                }
                if (!s[k])
                    exit 1
            }
            # After the last step, Escape lets one frame through; the tunnel
            # also shows the white flashes of its phases still to come.
            allowed = 1 + (landing_scene[n] == "tunnel" ? 6 : 0)
            printf "%s: %d frames shown after the last step (at most %d)\n", name, shown - s[n], allowed
            if (shown - s[n] > allowed)
                printf "FAIL: %s: %d frames were shown after the last step, at most %d were expected\n",
                       name, shown - s[n], allowed
            bad = bad || shown - s[n] > allowed
            for (k = 1; k <= n; ++k) {
                ms = landing_ms[k]
                if (!(ms in index_of)) {
                    problem(k, "at " ms " ms: no frame of the whole show is there")
                    continue
                }
                w = index_of[ms]
                # The frame on screen when the key was read: the one shown
                # before the landing.
                before = at_or_before(shown_ms[s[k] - 1])
                if (step[k] == "Right") want = at_or_before(whole_ms[before] + 5000)
                else if (step[k] == "shift+Right") want = at_or_before(whole_ms[before] + 30000)
                else if (step[k] == "Left") want = at_or_before(whole_ms[before] - 5000)
                else if (step[k] == "Next") {
                    for (want = before; want < frames && whole_scene[want] == whole_scene[before]; ++want)
                        ;
                } else if (step[k] == "comma") want = before > 1 ? before - 1 : 1
                else want = before + 1
                if (want != w)
                    problem(k, "at " ms " ms (frame " w - 1 " of the whole show), from " whole_ms[before] \
                               " ms: expected frame " want - 1 " at " whole_ms[want] " ms")
            }
            exit bad
        }' "$work/whole.frames" "$work/$name.shown" "$work/$name.landings" || failed=1

    # The screenshots, each against the whole show's frame at its landing.
    grep '^brovanel: screenshot ' "$work/$name.out" | sed 's/^brovanel: screenshot //' >"$work/$name.shot.paths"
    n=0
    for landing in $shot_landings; do
        n=$((n + 1))
        path=$(sed -n "${n}p" "$work/$name.shot.paths")
        ms=$(sed -n "${landing}p" "$work/$name.landings" | cut -d' ' -f1)
        if [ -z "$path" ] || [ ! -f "$path" ]; then
            bad "$name: screenshot $n was not written"
            continue
        fi
        [ -n "$ms" ] || continue
        if ! whole_frame_png "$ms" "$work/$name.whole-$n.png"; then
            bad "$name: the whole show's frame at $ms ms could not be made"
            cat "$work/frame-$ms.log"
            continue
        fi
        size=$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=s=x:p=0 "$path")
        case "$size" in
        640x480)
            rgb_of "$path" "" "$work/$name.shot-$n.rgb"
            rgb_of "$work/$name.whole-$n.png" "" "$work/$name.whole-$n.rgb"
            ;;
        320x200)
            rgb_of "$path" "scale=640:400:flags=neighbor" "$work/$name.shot-$n.rgb"
            rgb_of "$work/$name.whole-$n.png" "crop=640:400:0:40" "$work/$name.whole-$n.rgb"
            ;;
        *)
            bad "$name: screenshot $n is $size, neither 640x480 nor 320x200"
            continue
            ;;
        esac
        if cmp -s "$work/$name.shot-$n.rgb" "$work/$name.whole-$n.rgb"; then
            echo "$name: screenshot $n ($size, landing $landing at $ms ms) is the whole show's frame"
        else
            differ=$(cmp -l "$work/$name.shot-$n.rgb" "$work/$name.whole-$n.rgb" 2>/dev/null | wc -l)
            bad "$name: screenshot $n ($size) differs from the whole show's frame at $ms ms in $differ bytes"
        fi
    done
    if [ "$(wc -l <"$work/$name.shot.paths")" -ne "$n" ]; then
        bad "$name: $(wc -l <"$work/$name.shot.paths") screenshots were written; $n were taken"
    fi
}

# The whole show's frame at `ms` as a PNG: a late start just after it,
# tied to the whole show by its hash.
whole_frame_png() {  # whole_frame_png MS OUT
    start=$(($1 + 1))
    d="$work/frame-$1.digest"
    "$program" --headless --size 640x480 --data "$pack" --start "$((start / 1000)).$(printf %03d $((start % 1000)))s" \
        --seconds 0.05 --digest "$d" --digest-png 0-0 >/dev/null 2>"$work/frame-$1.log" || return 1
    got=$(awk '$1 == 0 { print $2, $4 }' "$d")
    want=$(awk -v ms="$1" '$2 == ms { print $2, $4 }' "$work/whole.frames")
    if [ "$got" != "$want" ]; then
        echo "FAIL: the late start at $start ms shows \"$got\" (ms hash), the whole show \"$want\""
        return 1
    fi
    mv "$d.frame-000000.png" "$2"
}

# The RGB bytes of a PNG, through an ffmpeg filter when one is given.
rgb_of() {  # rgb_of PNG FILTER OUT
    ffmpeg -v error -y -i "$1" ${2:+-vf "$2"} -f rawvideo -pix_fmt rgb24 "$3"
}

# --- from the start ----------------------------------------------------------------
play_in_window start '] start title$' -- helper Right shift+Right Left Next p comma F12 period F12 period period F12 Escape
check_run start 5 "5 6 8" Right shift+Right Left Next comma period period period

# --- steps in 640x480 frames (the gallery's) ------------------------------------
play_in_window gallery '] start: at ' --start 30s -- p comma F12 period F12 Escape
check_run gallery 1 "1 2" comma period

# --- across a refresh without a new frame -----------------------------------------
# The first refresh of the whole show with no frame of its own: two frames
# more than a refresh apart.
gap=$(awk 'previous != "" && $2 - previous > 25 { print previous; exit } { previous = $2 }' "$work/whole.frames")
if [ -z "$gap" ]; then
    bad "the whole show has no refresh without a frame; the landing between two flips is not tried"
else
    start=$((gap - 5000))
    # (The scenes before a late start are logged as it plays its way there.)
    play_in_window gap '] start: at ' --start "$((start / 1000)).$(printf %03d $((start % 1000)))s" -- \
        p helper Next comma F12 comma F12 period period F12 Escape
    check_run gap 1 "2 3 5" Next comma comma period period
    # The first comma landed on the frame before that refresh (else the
    # pause came too late for what this run is for).
    landed=$(sed -n 2p "$work/gap.landings" | cut -d' ' -f1)
    if [ "$landed" != "$gap" ]; then
        bad "gap: the first comma landed at ${landed:-nothing}, not on the frame at $gap ms before the refresh without a frame"
    fi
fi

[ "$failed" -eq 0 ] && echo "window seek: passed"
exit "$failed"
