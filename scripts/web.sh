#!/bin/sh
# Builds the show for a web browser into build-web/ (index.html, the
# program's .js and .wasm, the music worker's engine, and the default
# pack) and serves it on
# localhost with Python's http.server, printing the address.
#   sh scripts/web.sh              build and serve (port 8000, or $PORT)
#   sh scripts/web.sh --no-serve   only build
# Installs what is missing from Debian: emscripten (with node-acorn), the
# source package of libopenmpt (compiled here to WebAssembly; the deb-src
# entry for Debian's archive is added when missing), and what the desktop
# build needs (the default pack is made by the desktop's asset tool).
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
export DEBIAN_FRONTEND=noninteractive

sh scripts/install-deps.sh
missing=""
for p in emscripten node-acorn; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
        missing="$missing $p"
    fi
done
if [ -n "$missing" ]; then
    echo "web: installing:$missing" >&2
    $SUDO apt-get update -q
    # shellcheck disable=SC2086
    $SUDO apt-get install -y -q --no-install-recommends $missing
fi

# Debian's emscripten finds acorn among Debian's node modules; a node that
# is not Debian's own does not look there by itself.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

# --- the default pack, by the desktop's asset tool ---------------------------
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBROVANEL_WERROR=OFF -DBROVANEL_SANITIZE=OFF \
    -DBROVANEL_PACK=ON >/dev/null
cmake --build build -j"$(nproc)" --target brovanel brovanel_pack

# --- libopenmpt for WebAssembly, from Debian's source package ----------------
deps="$root/build-wasm"
openmpt="$deps/openmpt"
mkdir -p "$deps"
if [ ! -f "$openmpt/lib/libopenmpt.a" ]; then
    if ! ls "$deps"/src/libopenmpt_*.orig.tar.gz >/dev/null 2>&1; then
        if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
            echo "web: adding a deb-src entry for Debian's archive" >&2
            codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
            printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
                "$codename" | $SUDO tee /etc/apt/sources.list.d/brovanel-deb-src.sources >/dev/null
            $SUDO apt-get update -q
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
mkdir -p "$deps/xxhash"
cp /usr/include/xxhash.h "$deps/xxhash/"

# --- the program and the page ------------------------------------------------
emcmake cmake -S web -B "$deps/engine" -DCMAKE_BUILD_TYPE=Release \
    -DBROVANEL_OPENMPT_WASM="$openmpt" -DBROVANEL_XXHASH_INCLUDE="$deps/xxhash" >/dev/null
cmake --build "$deps/engine" -j"$(nproc)"

rm -rf build-web
mkdir -p build-web/pack
for f in index.html page.js page.css music-worklet.js music-worker.js brovanel.js brovanel.wasm music-engine.js \
    music-engine.wasm; do
    cp "$deps/engine/$f" build-web/
done
cp build/pack/BROVANEL.DAT build/pack/BROVANEL.S3M build-web/pack/
wasm_bytes=$(wc -c < build-web/brovanel.wasm)
wasm_gzip=$(gzip -9 -c build-web/brovanel.wasm | wc -c)
echo "web: built $root/build-web (brovanel.wasm: $wasm_bytes bytes, $wasm_gzip with gzip -9)"

if [ "$serve" = no ]; then
    exit 0
fi
port=${PORT:-8000}
echo "web: serving the show at http://localhost:$port/ (Ctrl+C stops)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build-web
