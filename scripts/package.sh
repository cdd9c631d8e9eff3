#!/bin/sh
# Builds the Debian package brovanel_<version>_amd64.deb beside the README:
# the program, its tools, the default pack, the man page, the desktop entry,
# the icon and the AppStream metainfo, installed under /usr, with the
# dependencies dpkg-shlibdeps finds in the programs' shared libraries; the
# programs are built with Debian's hardening flags (dpkg-buildflags).
#   sh scripts/package.sh [BUILD_DIR]      (default build-package)
# Install it with `apt-get install ./brovanel_<version>_amd64.deb`.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
build_dir="${1:-build-package}"
# Debian's hardening flags, as its packages are built with them: fortified
# string and memory functions (-D_FORTIFY_SOURCE=2 with optimisation), the
# stack protector, read-only relocations bound at start (-z relro -z now)
# and position-independent programs; dpkg-buildflags gives them as this
# Debian release has them.
export DEB_BUILD_MAINT_OPTIONS="hardening=+all"
cppflags=$(dpkg-buildflags --get CPPFLAGS)
cflags="$(dpkg-buildflags --get CFLAGS) $cppflags"
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $cppflags"
ldflags=$(dpkg-buildflags --get LDFLAGS)
# Every cache setting it relies on is given, as scripts/play.sh does.
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DBROVANEL_WERROR=OFF \
    -DBROVANEL_SANITIZE=OFF -DBROVANEL_PACK=ON -DBROVANEL_BENCH=OFF \
    -DCMAKE_C_FLAGS="$cflags" -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
    -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" -DCMAKE_POSITION_INDEPENDENT_CODE=ON >/dev/null
cmake --build "$build_dir" -j"$(nproc)" --target installable
rm -f "$build_dir"/brovanel_*.deb
(cd "$build_dir" && cpack -G DEB >/dev/null)
for deb in "$build_dir"/brovanel_*_amd64.deb; do
    cp "$deb" .
    echo "package: $(pwd)/$(basename "$deb")"
done
