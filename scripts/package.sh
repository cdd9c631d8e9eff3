#!/bin/sh
# Builds the Debian package brovanel_<version>_amd64.deb beside the README:
# the program, its tools, the default pack, the man page, the desktop entry,
# the icon and the AppStream metainfo, installed under /usr, with the
# dependencies dpkg-shlibdeps finds in the programs' shared libraries.
#   sh scripts/package.sh [BUILD_DIR]      (default build-package)
# Install it with `apt-get install ./brovanel_<version>_amd64.deb`.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
build_dir="${1:-build-package}"
# Every cache setting it relies on is given, as scripts/play.sh does.
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DBROVANEL_WERROR=OFF \
    -DBROVANEL_SANITIZE=OFF -DBROVANEL_PACK=ON -DBROVANEL_BENCH=OFF >/dev/null
cmake --build "$build_dir" -j"$(nproc)" --target installable
rm -f "$build_dir"/brovanel_*.deb
(cd "$build_dir" && cpack -G DEB >/dev/null)
for deb in "$build_dir"/brovanel_*_amd64.deb; do
    cp "$deb" .
    echo "package: $(pwd)/$(basename "$deb")"
done
