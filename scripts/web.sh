#!/bin/sh
# Builds the show for a web browser into build-web/ (the page, the
# program's .js and .wasm, the music worker's engine, the default pack,
# the icon, compressed copies of the large files and files.json, the
# list of them with their sizes) and serves it on localhost with Python's
# http.server, printing the address.
#   sh scripts/web.sh              build and serve (port 8000, or $PORT)
#   sh scripts/web.sh --no-serve   only build
# Installs what is missing from Debian (waiting while another apt holds
# its lock): emscripten (with node-acorn), the source package of libopenmpt
# (compiled here to WebAssembly; the deb-src entry for Debian's archive is
# added when missing), and what the desktop build needs (the default pack
# is made by the desktop's asset tool). Only what changed is built again
# and copied.
#
# build/ is play.sh's folder (the pack and the desktop program, same
# settings); build-wasm/ holds the WebAssembly objects and libopenmpt.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)

serve=yes
for arg in "$@"; do
    case "$arg" in
    --no-serve) serve=no ;;
    *) echo "web: unknown option $arg (only --no-serve)" >&2; exit 2 ;;
    esac
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi

sh scripts/install-deps.sh
missing=""
for p in emscripten node-acorn; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
        missing="$missing $p"
    fi
done
if [ -n "$missing" ]; then
    echo "web: installing:$missing" >&2
    sh scripts/apt-get.sh update -q
    # shellcheck disable=SC2086
    sh scripts/apt-get.sh install -y -q --no-install-recommends $missing
fi

# Debian's emscripten finds acorn among Debian's node modules; a node that
# is not Debian's own does not look there by itself.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

# --- the default pack, by the desktop's asset tool ---------------------------
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBROVANEL_WERROR=OFF -DBROVANEL_SANITIZE=OFF \
    -DBROVANEL_PACK=ON >/dev/null
cmake --build build -j"$(nproc)" --target brovanel brovanel_pack brovanel_icons

# --- libopenmpt for WebAssembly, from Debian's source package ----------------
deps="$root/build-wasm"
openmpt="$deps/openmpt"
mkdir -p "$deps"
# Made when the library or a header the program includes is missing (one
# made before the program used the extended interface lacks its header);
# objects already compiled are kept.
if [ ! -f "$openmpt/lib/libopenmpt.a" ] || [ ! -f "$openmpt/include/libopenmpt/libopenmpt_ext.h" ]; then
    if ! ls "$deps"/src/libopenmpt_*.orig.tar.gz >/dev/null 2>&1; then
        if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
            echo "web: adding a deb-src entry for Debian's archive" >&2
            codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
            printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
                "$codename" | $SUDO tee /etc/apt/sources.list.d/brovanel-deb-src.sources >/dev/null
            sh scripts/apt-get.sh update -q
        fi
        mkdir -p "$deps/src"
        (cd "$deps/src" && apt-get source --download-only libopenmpt)
    fi
    tarball=$(ls "$deps"/src/libopenmpt_*.orig.tar.gz | head -n 1)
    rm -rf "$deps/openmpt-src" && mkdir -p "$deps/openmpt-src"
    tar xzf "$tarball" -C "$deps/openmpt-src" --strip-components=1
    sh scripts/web-openmpt.sh "$deps/openmpt-src" "$openmpt"
fi

# xxhash is used inline, from Debian's header alone (nothing else of
# /usr/include may reach the WebAssembly build).
# Copied only when it differs: a new copy would build the program again.
mkdir -p "$deps/xxhash"
cmp -s /usr/include/xxhash.h "$deps/xxhash/xxhash.h" || cp /usr/include/xxhash.h "$deps/xxhash/"

# --- the program and the page ------------------------------------------------
emcmake cmake -S web -B "$deps/engine" -DCMAKE_BUILD_TYPE=Release \
    -DBROVANEL_OPENMPT_WASM="$openmpt" -DBROVANEL_XXHASH_INCLUDE="$deps/xxhash" >/dev/null
cmake --build "$deps/engine" -j"$(nproc)"

# Into build-web/, only what changed (a server's files keep their dates).
out=build-web
mkdir -p "$out/pack"
copy_if_changed() {
    cmp -s "$1" "$2" || cp "$1" "$2"
}
for f in index.html page.js page-address.js page-loading.js page-packs.js page-controls.js page-timeline.js page.css music-worklet.js \
    music-worker.js sw.js manifest.webmanifest brovanel.js brovanel.wasm music-engine.js music-engine.wasm; do
    copy_if_changed "$deps/engine/$f" "$out/$f"
done
copy_if_changed build/pack/BROVANEL.DAT "$out/pack/BROVANEL.DAT"
copy_if_changed build/pack/BROVANEL.S3M "$out/pack/BROVANEL.S3M"
# The icons: the desktop program's, made by our asset tool from the logo
# (48 pixels for the tab; 256 and 512 for an installed web app, and the
# 512-pixel maskable one that a phone cuts to its own shape).
copy_if_changed build/icons/hicolor/48x48/apps/brovanel.png "$out/icon.png"
copy_if_changed build/icons/hicolor/256x256/apps/brovanel.png "$out/icon-256.png"
copy_if_changed build/icons/hicolor/512x512/apps/brovanel.png "$out/icon-512.png"
copy_if_changed build/icons/brovanel-maskable-512.png "$out/icon-maskable-512.png"

# Compressed copies beside the large files, for a server that sends them
# as they are (README: "In a web browser").
large="brovanel.wasm brovanel.js music-engine.wasm music-engine.js pack/BROVANEL.DAT pack/BROVANEL.S3M"
for f in $large; do
    if [ ! -f "$out/$f.gz" ] || [ "$out/$f" -nt "$out/$f.gz" ]; then
        gzip -9 -n -k -f "$out/$f"
    fi
    if command -v brotli >/dev/null 2>&1 && { [ ! -f "$out/$f.br" ] || [ "$out/$f" -nt "$out/$f.br" ]; }; then
        brotli -f -q 11 "$out/$f"
    fi
done

# files.json: every file the page uses, with its size: the loading bar's
# totals, and what the service worker keeps for use offline.
{
    printf '{"files": {'
    sep=""
    for f in index.html page.js page-address.js page-loading.js page-packs.js page-controls.js page-timeline.js page.css music-worklet.js \
        music-worker.js manifest.webmanifest icon.png icon-256.png icon-512.png icon-maskable-512.png brovanel.js brovanel.wasm music-engine.js music-engine.wasm \
        pack/BROVANEL.DAT pack/BROVANEL.S3M; do
        printf '%s\n  "%s": %s' "$sep" "$f" "$(wc -c < "$out/$f")"
        sep=","
    done
    printf '\n}}\n'
} >"$deps/files.json"
copy_if_changed "$deps/files.json" "$out/files.json"

wasm_bytes=$(wc -c < "$out/brovanel.wasm")
wasm_gzip=$(wc -c < "$out/brovanel.wasm.gz")
echo "web: built $root/build-web (brovanel.wasm: $wasm_bytes bytes, $wasm_gzip with gzip -9)"

if [ "$serve" = no ]; then
    exit 0
fi
port=${PORT:-8000}
echo "web: serving the show at http://localhost:$port/ (Ctrl+C stops)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build-web
