#!/bin/sh
# The show's page in a real browser, against the desktop program:
#   sh tests/web/run.sh BROVANEL PACK_DIR WEB_DIR [SECONDS]
# BROVANEL is the desktop program, PACK_DIR the pack it plays, WEB_DIR the
# built page (scripts/web.sh --no-serve). Plays SECONDS (default 16: the
# title and the start of the gallery) of the
# show headless on the desktop, then in Debian's headless chromium from a
# local http.server on 127.0.0.1, and compares (tests/web/browser_check.mjs).
# Installs chromium from Debian when it is missing. Needs no display.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bin=$1
pack=$2
web=$3
seconds=${4:-16}
# The canvas is compared at this time (ms) after the first frame: the
# title's full-screen picture, which stands still for a second around it
# after a fade of exactly 64 steps, so a page a few frames early or late
# shows the same picture. (The logo before it keeps a grey that depends on
# when its reveal was last sampled, in a window as here.)
snapshot_ms=14000

if ! command -v chromium >/dev/null 2>&1; then
    echo "web test: installing chromium" >&2
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends chromium
fi
for f in index.html music-worklet.js brovanel.js brovanel.wasm pack/BROVANEL.DAT pack/BROVANEL.S3M; do
    if [ ! -f "$web/$f" ]; then
        echo "web test: $web/$f is missing (build the page with scripts/web.sh --no-serve)" >&2
        exit 1
    fi
done

work=$(mktemp -d)
server=""
cleanup() {
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
    fi
    if [ -n "${BROVANEL_WEB_KEEP:-}" ]; then
        rm -rf "$BROVANEL_WEB_KEEP" && cp -r "$work" "$BROVANEL_WEB_KEEP"
    fi
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

# The desktop's scene log, and its frames within a tenth of a second of the
# snapshot.
"$bin" --headless --data "$pack" --size 640x480 --verbose --seconds "$seconds" \
    --digest "$work/desktop.digest" 2>"$work/desktop.log" >/dev/null
# Digest lines: frame number, show time in ms, scene, hash.
range=$(awk -v at="$snapshot_ms" '$1 ~ /^[0-9]+$/ && $2 ~ /^[0-9]+$/ && $2 >= at - 100 && $2 <= at + 100 {
    if (first == "") first = $1; last = $1 } END { print first "-" last }' "$work/desktop.digest")
case "$range" in
-*|*-) echo "web test: no frames near ${seconds} s in the desktop's digest" >&2; exit 1 ;;
esac
"$bin" --headless --data "$pack" --size 640x480 --seconds "$seconds" \
    --digest "$work/desktop.digest" --digest-png "$range" >/dev/null 2>&1

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()')
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$web" >"$work/server.log" 2>&1 &
server=$!
i=0
until python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/index.html')" 2>/dev/null; do
    i=$((i + 1))
    if [ "$i" -gt 50 ]; then
        echo "web test: the http.server did not answer on port $port" >&2
        exit 1
    fi
    sleep 0.2
done

# Through the audio worklet, then through the script processor the page
# falls back to where it may load no worklet (BROVANEL_WEB_OUTPUTS chooses).
for output in ${BROVANEL_WEB_OUTPUTS:-worklet script}; do
    echo "web test: the music through the page's $output" >&2
    node --experimental-websocket --no-warnings "$here/browser_check.mjs" "$(command -v chromium)" \
        "http://127.0.0.1:$port/index.html?seconds=$seconds" "$work" "$seconds" "$snapshot_ms" "$output"
done
