#!/bin/sh
# The program's share of a core while it plays in a window in real time.
# Usage: sh bench/window_cpu.sh BUILD_DIR PACK_DIR [SECONDS]
# On a desktop it uses the real display (its refresh paces the flips);
# without one, SDL's offscreen video driver and the dummy audio driver, so
# that no display server's own cost is counted.
set -eu
build=$1
pack=$2
seconds=${3:-300}
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
fi
load=$(cut -d' ' -f1 /proc/loadavg)
/usr/bin/time -f "%U %S %e" -o /tmp/brovanel-window-time.$$ \
    "$build/brovanel" --data "$pack" --window --size 640x480 --seconds "$seconds" 2>/dev/null
read -r user sys wall < /tmp/brovanel-window-time.$$
rm -f /tmp/brovanel-window-time.$$
awk -v u="$user" -v y="$sys" -v w="$wall" -v l="$load" -v d="${SDL_VIDEODRIVER:-display}" 'BEGIN {
    printf "window (%s): user %.2f s  sys %.2f s  wall %.2f s  %.1f%% of a core  load %s\n",
           d, u, y, w, 100 * (u + y) / w, l }'
