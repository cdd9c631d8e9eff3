#!/bin/sh
# The window beside busy loops: plays the show RUNS times (default 3) in a
# 640x480 window at scale 1 on a private X server (Xvfb and openbox), with
# BUSY_LOOPS (default 4) shell busy loops beside it, and prints for each
# run the intervals between frames shown (50th, 95th, 99th percentile and
# the worst) and every gap over 100 ms with the making and present times
# of the frames around it (bench/frame_gaps.py); then the worst and p95 of
# all runs.
#   sh bench/window_load.sh BUILD PACK [RUNS] [SECONDS]
# SECONDS (default: the whole show) ends each run early. Environment:
#   CPUS=8,9         pin the X server, the window manager, the busy loops and
#                    the program to these processors (taskset), so that they
#                    share them as on a 2-core machine
#   X_DISPLAY=98     the X display number (default: a free one)
#   TRACE=1          also record the scheduler on CPUS (perf sched record -g)
#                    into KEEP/run-N.perf, for `perf sched timehist -g`
#   KEEP=DIR         keep each run's log, frame times and trace in DIR
#   SDL_AUDIODRIVER  default dummy (a thread that pulls the music at real
#                    speed); disk writes it to a file as well
set -eu
build=$1
pack=$2
runs=${3:-3}
seconds=${4:-}
busy=${BUSY_LOOPS:-4}
here=$(cd "$(dirname "$0")" && pwd)

for tool in Xvfb openbox xdotool python3 ${CPUS:+taskset} ${TRACE:+perf}; do
    command -v "$tool" >/dev/null 2>&1 || { echo "window_load: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/brovanel-window-load-XXXXXX")
keep=${KEEP:-$work}
mkdir -p "$keep"
pids=""
stop_all() {
    for pid in $pids; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    pids=""
}
cleanup() {
    stop_all
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

pin=""
[ -n "${CPUS:-}" ] && pin="taskset -c $CPUS"

export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
# The disk driver's file, where it writes one.
export SDL_DISKAUDIOFILE="${SDL_DISKAUDIOFILE:-$work/sound.raw}"

n=1
while [ "$n" -le "$runs" ]; do
    if [ -n "${X_DISPLAY:-}" ]; then
        $pin Xvfb ":$X_DISPLAY" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
        pids="$pids $!"
        x_number=$X_DISPLAY
        sleep 1
    else
        rm -f "$work/display"
        $pin Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
        pids="$pids $!"
        for _ in $(seq 1 20); do
            [ -s "$work/display" ] && break
            sleep 0.25
        done
        x_number=$(cat "$work/display")
    fi
    export DISPLAY=":$x_number"
    $pin openbox >/dev/null 2>&1 &
    pids="$pids $!"
    sleep 1
    i=0
    while [ "$i" -lt "$busy" ]; do
        $pin sh -c 'while :; do :; done' &
        pids="$pids $!"
        i=$((i + 1))
    done
    trace_pid=""
    if [ -n "${TRACE:-}" ]; then
        perf sched record -g ${CPUS:+-C "$CPUS"} -o "$keep/run-$n.perf" >/dev/null 2>"$keep/run-$n.perf.log" &
        trace_pid=$!
        sleep 1
    fi
    load_before=$(cut -d' ' -f1 /proc/loadavg)
    status=0
    XDG_CONFIG_HOME="$work/config" $pin "$build/brovanel" --window --scale 1 --size 640x480 --data "$pack" \
        --verbose --quiet ${seconds:+--seconds "$seconds"} --frame-times "$keep/run-$n.times" \
        2>"$keep/run-$n.log" >/dev/null || status=$?
    load_after=$(cut -d' ' -f1 /proc/loadavg)
    if [ -n "$trace_pid" ]; then
        kill -INT "$trace_pid" 2>/dev/null || true
        wait "$trace_pid" 2>/dev/null || true
    fi
    stop_all
    if [ "$status" -ne 0 ]; then
        echo "window_load: run $n ended with status $status:" >&2
        cat "$keep/run-$n.log" >&2
        exit 1
    fi
    echo "run $n: $busy busy loops${CPUS:+ on processors $CPUS}, load average $load_before at the start, $load_after at the end"
    python3 "$here/frame_gaps.py" "$keep/run-$n.times" | sed 's/^/  /'
    grep -e "behind its music" -e "fell behind real time" "$keep/run-$n.log" | sed 's/^brovanel: /  /' || true
    n=$((n + 1))
done

# All runs together.
python3 - "$keep" "$runs" <<'EOF'
import sys
keep, runs = sys.argv[1], int(sys.argv[2])
worst, p95s = [], []
for n in range(1, runs + 1):
    shown = []
    with open("%s/run-%d.times" % (keep, n)) as times:
        for line in times:
            f = line.split()
            if not line.startswith("#") and len(f) >= 3 and f[2] != "-":
                shown.append(int(f[2]))
    iv = sorted((b - a) / 1000 for a, b in zip(shown, shown[1:]))
    worst.append(iv[-1])
    p95s.append(iv[min(len(iv) - 1, int(round(0.95 * (len(iv) - 1))))])
print("all %d runs: worst interval %s ms (the worst %.1f ms), p95 %s ms" % (
    runs, ", ".join("%.1f" % w for w in worst), max(worst), ", ".join("%.1f" % p for p in p95s)))
EOF
[ -n "${KEEP:-}" ] && echo "(logs, frame times${TRACE:+ and traces} in $keep)"
exit 0
