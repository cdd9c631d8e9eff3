#!/bin/sh
# The show's page in a real browser, against the desktop program:
#   sh tests/web/run.sh BROVANEL PACK_DIR WEB_DIR [SECONDS]
# BROVANEL is the desktop program, PACK_DIR the pack it plays, WEB_DIR the
# built page (scripts/web.sh --no-serve). Plays SECONDS (default 16: the
# title and the start of the gallery) of the show headless on the desktop,
# then in Debian's headless chromium from a local http.server on
# 127.0.0.1, and compares (tests/web/browser_check.mjs). Three runs of the
# page: the music through the audio worklet, through the script processor
# the page falls back to where it may load no worklet, and through the
# worklet while the page holds its own thread up for 500 ms every two
# seconds; then the page as people use it (tests/web/page_check.mjs, with
# its own server; BROVANEL_WEB_SHOTS=DIR keeps its screenshots).
# BROVANEL_WEB_OUTPUTS chooses among "worklet script blocked page".
# Every run goes ahead whatever the one before found; the summary names
# each. Installs chromium from Debian when it is missing. Needs no display.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bin=$1
pack=$2
web=$3
seconds=${4:-16}
# The page's canvas is compared with the desktop's frame of the same show
# time: the first the page shows from this show time on.
snapshot_ms=10000

if ! command -v chromium >/dev/null 2>&1; then
    echo "web test: installing chromium" >&2
    sh "$here/../../scripts/apt-get.sh" install -y -q --no-install-recommends chromium
fi
for f in index.html music-worklet.js music-worker.js music-engine.js music-engine.wasm brovanel.js brovanel.wasm \
    pack/BROVANEL.DAT pack/BROVANEL.S3M; do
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
trap cleanup EXIT
trap 'exit 130' INT TERM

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

runs=${BROVANEL_WEB_OUTPUTS:-worklet script blocked page}
failed=""
for run in $runs; do
    if [ "$run" = page ]; then
        echo "web test: the page as people use it (options, links, feedback, replay, the timeline and seeks, #t=, a hidden tab, drops, a phone, offline)" >&2
        mkdir -p "$work/page"
        node --experimental-websocket --no-warnings "$here/page_check.mjs" "$(command -v chromium)" "$web" "$work/page" \
            "$bin" "$pack" || failed="$failed $run"
        continue
    fi
    case "$run" in
    worklet) output=worklet; block=0; what="the music through the page's audio worklet" ;;
    script) output=script; block=0; what="the music through the page's script processor" ;;
    blocked) output=worklet; block=500; what="the page's thread held up 500 ms every 2 s, the music through its worklet" ;;
    *) echo "web test: unknown run $run (worklet, script, blocked or page)" >&2; exit 2 ;;
    esac
    echo "web test: $what" >&2
    if ! node --experimental-websocket --no-warnings "$here/browser_check.mjs" "$(command -v chromium)" \
        "http://127.0.0.1:$port/index.html?seconds=$seconds" "$work" "$seconds" "$snapshot_ms" "$output" "$block" \
        "$bin" "$pack"; then
        failed="$failed $run"
    fi
done
if [ -n "$failed" ]; then
    echo "web test: FAILED:$failed (passed: the others of $runs)" >&2
    exit 1
fi
echo "web test: passed: $runs" >&2
