#!/bin/sh
# The page's half of bench/realtime.sh: plays the first SECONDS of the
# show's page (WEB_DIR, built by scripts/web.sh --no-serve) in Debian's
# headless chromium from a local http.server, and writes WORK/page.log and
# WORK/page.times in the formats of the desktop program's --verbose log and
# --frame-times, for bench/realtime_report.py.
#   sh bench/realtime_web.sh WEB_DIR SECONDS WORK
set -eu
here=$(cd "$(dirname "$0")" && pwd)
web=$1
seconds=$2
work=$3
command -v chromium >/dev/null 2>&1 || { echo "realtime: chromium is missing" >&2; exit 1; }

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()')
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$web" >"$work/server.log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT INT TERM
i=0
until python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/index.html')" 2>/dev/null; do
    i=$((i + 1))
    if [ "$i" -gt 50 ]; then
        echo "realtime: the http.server did not answer on port $port" >&2
        exit 1
    fi
    sleep 0.2
done
node --experimental-websocket --no-warnings "$here/realtime_page.mjs" "$(command -v chromium)" \
    "http://127.0.0.1:$port/index.html?seconds=$seconds" "$work/page.log" "$work/page.times"
