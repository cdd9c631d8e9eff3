#!/bin/sh
# The Debian package as a user meets it: lintian finds no error in it, its
# desktop entry and metainfo validate, and in a clean Debian 12 root made
# with debootstrap from Debian's packages `apt-get install ./DEB` installs it
# with its dependencies, after which `brovanel --headless --seconds 2` plays
# from any folder and `brovanel --version` says the package's version.
#   tests/package/run.sh DEB
# Run as root (debootstrap and chroot). The root is made in a scratch
# folder and removed; debootstrap's packages are kept in
# $BROVANEL_ROOT_CACHE (default /var/cache/brovanel-package-test) so that a
# second run on the same machine downloads nothing for the base system.
set -eu
deb=$(realpath "$1")
mirror="${BROVANEL_DEBIAN_MIRROR:-http://deb.debian.org/debian}"
cache="${BROVANEL_ROOT_CACHE:-/var/cache/brovanel-package-test}"
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

version=$(dpkg-deb -f "$deb" Version)
echo "== $(basename "$deb"): version $version, depends: $(dpkg-deb -f "$deb" Depends)"

echo "== lintian"
# Errors fail; warnings are printed for whoever reads the log.
if ! lintian --fail-on error --tag-display-limit 0 "$deb"; then
    fail "lintian reports an error"
fi
# The programs are built with Debian's hardening flags (scripts/package.sh).
hardening=$(lintian --pedantic --tag-display-limit 0 "$deb" 2>&1 | grep 'hardening-' || true)
[ -z "$hardening" ] || fail "lintian finds programs without Debian's hardening: $hardening"

echo "== the desktop entry and the metainfo"
contents=$(mktemp -d "${TMPDIR:-/tmp}/brovanel-deb-XXXXXX")
root=""
cleanup() {
    if [ -n "$root" ]; then
        umount "$root/proc" 2>/dev/null || true
        rm -rf "$root"
    fi
    rm -rf "$contents"
}
trap cleanup EXIT
dpkg-deb -x "$deb" "$contents"
desktop-file-validate "$contents/usr/share/applications/brovanel.desktop" || fail "the desktop entry does not validate"
appstreamcli validate --no-net "$contents/usr/share/metainfo/org.brovanel.brovanel.metainfo.xml" ||
    fail "the metainfo does not validate"
for size in 16 22 24 32 48 64 128 256 512; do
    [ -s "$contents/usr/share/icons/hicolor/${size}x${size}/apps/brovanel.png" ] || fail "no ${size}x${size} icon"
done
# The metainfo's screenshots are installed with the program, and the licence
# with its documentation.
for shot in $(sed -n 's|.*<image[^>]*>[^<]*/screenshots/\([a-z]*\.png\)</image>.*|\1|p' \
        "$contents/usr/share/metainfo/org.brovanel.brovanel.metainfo.xml"); do
    [ -s "$contents/usr/share/brovanel/screenshots/$shot" ] || fail "the metainfo's screenshot $shot is not installed"
done
grep -q '^MIT License' "$contents/usr/share/doc/brovanel/LICENSE" || fail "no MIT LICENSE in /usr/share/doc/brovanel"
grep -q '<project_license>MIT</project_license>' "$contents/usr/share/metainfo/org.brovanel.brovanel.metainfo.xml" ||
    fail "the metainfo does not name the MIT licence"

echo "== a clean Debian 12 root"
mkdir -p "$cache"
root=$(mktemp -d /var/tmp/brovanel-root-XXXXXX)
# A root folder as debootstrap would make it: apt's own user reads in it.
chmod 755 "$root"
tarball="$cache/bookworm-minbase.tgz"
if [ ! -s "$tarball" ]; then
    debootstrap --variant=minbase --make-tarball="$tarball.part" bookworm "$root/make" "$mirror" >/dev/null &&
        mv "$tarball.part" "$tarball"
    rm -rf "$root/make"
fi
debootstrap --variant=minbase --unpack-tarball="$tarball" bookworm "$root" "$mirror" >"$root.log" 2>&1 ||
    { cat "$root.log"; rm -f "$root.log"; fail "debootstrap failed"; exit 1; }
rm -f "$root.log"
mount -t proc proc "$root/proc"
cp "$deb" "$root/tmp/"
in_root() {
    chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root DEBIAN_FRONTEND=noninteractive "$@"
}
in_root apt-get update -q >/dev/null
if ! in_root apt-get install -y -q --no-install-recommends "/tmp/$(basename "$deb")" >"$contents/apt.log" 2>&1; then
    cat "$contents/apt.log"
    fail "apt-get install of the package failed"
    exit 1
fi
echo "installed with $(grep -c '^Setting up' "$contents/apt.log") packages set up"

echo "== the installed program"
said=$(in_root sh -c 'cd / && brovanel --version')
[ "$said" = "brovanel $version" ] || fail "brovanel --version says \"$said\", the package is $version"
if in_root sh -c 'cd /tmp && brovanel --headless --seconds 2 --verbose' >"$contents/play.log" 2>&1; then
    cat "$contents/play.log"
    grep -q "data folder /usr/share/brovanel" "$contents/play.log" || fail "the installed pack was not the one played"
else
    cat "$contents/play.log"
    fail "brovanel --headless --seconds 2 failed in the clean root"
fi
for tool in brovanel-dat brovanel-cues brovanel-pack brovanel-assets; do
    in_root "$tool" --help >/dev/null || fail "$tool --help failed"
done
in_root brovanel-dat check /usr/share/brovanel/BROVANEL.DAT >/dev/null || fail "the installed pack fails its check"
# The pack maker's tool starts from the installed pack and makes one that plays.
in_root sh -c 'cd /tmp && brovanel-dat export /usr/share/brovanel/BROVANEL.DAT fot1.gif fot1.png >/dev/null &&
    brovanel-pack mine fot1.png >/dev/null && brovanel --data mine --headless --seconds 1' >/dev/null 2>&1 ||
    fail "brovanel-pack made no pack that plays from the installed one"
in_root man -w brovanel >/dev/null 2>&1 || [ -f "$root/usr/share/man/man6/brovanel.6.gz" ] ||
    fail "no man page"

[ "$failed" -eq 0 ] && echo "package: passed"
exit "$failed"
