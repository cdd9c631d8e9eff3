#!/bin/sh
# Compiles libopenmpt's library (the sources its own Makefile.am lists,
# with none of the optional decoders) to WebAssembly with em++, into
# OUT/lib/libopenmpt.a and OUT/include/libopenmpt/.
#   sh scripts/web-openmpt.sh SOURCE_FOLDER OUT
set -eu
src=$1
out=$2
objects="$out/obj"
mkdir -p "$objects" "$out/lib" "$out/include/libopenmpt"

list="$out/sources.txt"
awk '/^MPT_FILES_(SRC_MPT|SRC_OPENMPT|COMMON|SOUNDBASE|SOUNDLIB|SOUNDDSP) \+=/ && /\.cpp$/ { print $3 }' \
    "$src/Makefile.am" > "$list"
for f in libopenmpt_c libopenmpt_cxx libopenmpt_ext_impl libopenmpt_impl; do
    echo "libopenmpt/$f.cpp" >> "$list"
done
echo "web: compiling libopenmpt for WebAssembly ($(wc -l < "$list") files; a few minutes)" >&2

export WEB_OPENMPT_SRC="$src" WEB_OPENMPT_OBJ="$objects"
# One object per source, named after its path; two at a time.
xargs -P "$(nproc)" -n 1 sh -c '
    o="$WEB_OPENMPT_OBJ/$(echo "$1" | tr / _).o"
    [ -f "$o" ] && exit 0
    cd "$WEB_OPENMPT_SRC"
    em++ -std=c++17 -O2 -ffp-contract=off -fexceptions -w -DLIBOPENMPT_BUILD -DNDEBUG \
        -Ibuild/svn_version -I. -Isrc -Icommon -c "$1" -o "$o.tmp" && mv "$o.tmp" "$o"
' sh < "$list"

rm -f "$out/lib/libopenmpt.a"
emar rcs "$out/lib/libopenmpt.a" "$objects"/*.o
cp "$src"/libopenmpt/libopenmpt.h "$src"/libopenmpt/libopenmpt_config.h "$src"/libopenmpt/libopenmpt_version.h \
    "$src"/libopenmpt/libopenmpt.hpp "$src"/libopenmpt/libopenmpt_ext.h "$out/include/libopenmpt/"
