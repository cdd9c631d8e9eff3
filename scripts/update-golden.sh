#!/bin/sh
# Regenerates the golden show (tests/golden/show-640x480.txt and
# show-320x200.txt) from a build: plays the whole show headless at both
# sizes with --digest and keeps every tenth frame's line and the digests of
# the whole show. Only for a change that is meant to change what is shown or
# heard (see doc/determinism.md); a build folder with its pack is needed:
#   scripts/update-golden.sh [BUILD_DIR]
set -eu
cd "$(dirname "$0")/.."
build="${1:-build}"
if [ ! -x "$build/brovanel" ] || [ ! -f "$build/pack/BROVANEL.S3M" ]; then
    echo "update-golden: no $build/brovanel or $build/pack (build first)" >&2
    exit 1
fi
mkdir -p tests/golden
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for size in 640x480 320x200; do
    "$build/brovanel" --headless --size "$size" --data "$build/pack" --digest "$scratch/$size.txt" >/dev/null
    {
        echo "# golden show $size, made by scripts/update-golden.sh: every tenth frame, then the whole show"
        awk '/^#/ { next } /^[0-9]/ { if ($1 % 10 == 0) print; next } { print }' "$scratch/$size.txt"
    } > "tests/golden/show-$size.txt"
    tail -n 2 "tests/golden/show-$size.txt"
done
