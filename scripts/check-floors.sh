#!/bin/sh
# Fails when an #include in src/ reaches up a floor (or skips one without
# reason). Floors from the bottom:
#   platform   SDL2, libopenmpt and the OS
#   music      module reader and cues, cue renderer, music output, audio digest
#   core       shared state, palette helpers, presentation, tick, failures
#   capture    --capture: the schedule, PNG frames, the ffmpeg video  (beside
#              core: it needs the platform and the music only)
#   data       file formats: archive, GIF, PCX
#   render3d   the object renderer
#   scenes     one file per scene
#   show       entry point, options, sequence, music glue: wires every floor
# CMake builds one static library per floor linking only the floors below,
# so the linker refuses a call that goes up as well.
# Usage: scripts/check-floors.sh [SRC_DIR]
set -eu
src="${1:-$(dirname "$0")/../src}"

allowed() {
    case "$1" in
        platform) echo "platform" ;;
        music) echo "platform music" ;;
        core) echo "platform music core" ;;
        capture) echo "platform music capture" ;;
        data) echo "core data" ;;
        render3d) echo "core data render3d" ;;
        scenes) echo "core data render3d scenes" ;;
        show) echo "platform music core capture data render3d scenes show" ;;
        *) echo "" ;;
    esac
}

status=0
for dir in "$src"/*/; do
    floor="$(basename "$dir")"
    ok="$(allowed "$floor")"
    if [ -z "$ok" ]; then
        echo "check-floors: src/$floor/ is not a known floor; add it to $0" >&2
        status=1
        continue
    fi
    # Every quoted include with its file and line: FILE:LINE:TARGET_FOLDER
    hits="$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"' "$dir" \
        | sed -E 's/^([^:]*):([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]+"([^"]*)".*/\1:\2:\3/')" || true
    [ -z "$hits" ] && continue
    while IFS= read -r hit; do
        file="${hit%%:*}"
        rest="${hit#*:}"
        line="${rest%%:*}"
        target="${rest#*:}"
        case "$target" in
            */*) to="${target%%/*}" ;;
            *) to="" ;;
        esac
        case " $ok " in
            *" $to "*) ;;
            *)
                echo "check-floors: ${file#"$src"/}:$line: src/$floor/ includes \"$target\" (allowed: $ok)" >&2
                status=1
                ;;
        esac
    done <<HITS
$hits
HITS
done
[ $status -eq 0 ] && echo "check-floors: every include stays on its floor or goes down"
exit $status
