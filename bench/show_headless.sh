#!/bin/sh
# The whole show headless at both sizes, without capture: CPU and wall time
# and the speed against real time (268.6 s of show). Usage:
#   sh bench/show_headless.sh BUILD_DIR PACK_DIR [RUNS]
# The load of the machine is printed with each run: on a loaded machine the
# wall time says little, the user time a little more.
set -eu
build=$1
pack=$2
runs=${3:-2}
show_seconds=268.6
i=0
while [ "$i" -lt "$runs" ]; do
    for size in 640x480 320x200; do
        load=$(cut -d' ' -f1 /proc/loadavg)
        /usr/bin/time -f "%U %S %e" -o /tmp/brovanel-bench-time.$$ \
            "$build/brovanel" --data "$pack" --headless --size "$size" 2>/dev/null
        read -r user sys wall < /tmp/brovanel-bench-time.$$
        awk -v s="$size" -v u="$user" -v y="$sys" -v w="$wall" -v l="$load" -v t="$show_seconds" 'BEGIN {
            printf "%s  user %.2f s  sys %.2f s  wall %.2f s  %.0fx real time (CPU)  %.0fx (wall)  load %s\n",
                   s, u, y, w, t / (u + y), t / w, l }'
    done
    i=$((i + 1))
done
rm -f /tmp/brovanel-bench-time.$$
