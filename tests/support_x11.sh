# Shared by the tests that run the program in a window: a private X server
# (Xvfb) with a window manager (openbox), a scratch folder and clean-up.
# Source it after setting `program` and `pack`; it exits 77 (skipped) when
# a tool in X11_TOOLS (default: Xvfb openbox xdotool) or the pack is
# missing. Afterwards: $work, $DISPLAY, and `pids`, which the clean-up
# kills (add background processes to it).

for tool in ${X11_TOOLS:-Xvfb openbox xdotool}; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipped: $tool is not installed"
        exit 77
    fi
done
if [ ! -f "$pack/BROVANEL.DAT" ]; then
    echo "skipped: no asset pack in $pack"
    exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/brovanel-x11-XXXXXX")
pids=""
cleanup() {
    for pid in $pids; do
        kill "$pid" 2>/dev/null
    done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# BROVANEL_TEST_DISPLAY picks the X display number; otherwise Xvfb takes a
# free one.
if [ -n "${BROVANEL_TEST_DISPLAY:-}" ]; then
    Xvfb ":$BROVANEL_TEST_DISPLAY" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    pids="$pids $!"
    x_number=$BROVANEL_TEST_DISPLAY
    sleep 2
else
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    pids="$pids $!"
    for _ in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20; do
        [ -s "$work/display" ] && break
        sleep 0.5
    done
    x_number=$(cat "$work/display")
fi
export DISPLAY=":$x_number"
if ! xdotool getdisplaygeometry >/dev/null 2>&1; then
    echo "FAIL: the X server on $DISPLAY did not start"
    cat "$work/xvfb.log"
    exit 1
fi
openbox >/dev/null 2>&1 &
pids="$pids $!"
sleep 1
export SDL_AUDIODRIVER=dummy
# The runs neither read nor change the settings of whoever runs the tests.
export XDG_CONFIG_HOME="$work/config"
# In a sanitizer build, no leak check for these windowed runs: at exit the
# X server's GL driver (Mesa) and D-Bus, which SDL opens for the screen
# saver, leave about 1 KiB allocated in their own code, and Mesa unloads its
# driver before the check runs, so its frames cannot be named in a
# suppression. Memory errors are still reported here, and every headless
# test checks the program's own code for leaks.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
