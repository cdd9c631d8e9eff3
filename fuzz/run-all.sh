#!/usr/bin/env bash
# Runs every fuzz target of a build configured with -DBROVANEL_FUZZ=ON for
# SECONDS each, over a copy of its seed corpus. Fails on any crash, leak,
# sanitizer report or timeout of one input.
#
#   bash fuzz/run-all.sh BUILD_DIR SECONDS [TARGET...]
#
# With TARGETs (fuzz_s3m, fuzz_cues, ...), only those run.
set -euo pipefail

if [ $# -lt 2 ]; then
    echo "usage: $0 BUILD_DIR SECONDS [TARGET...]" >&2
    exit 2
fi
build_dir=$1
seconds=$2
shift 2
only=" $* "
case "$seconds" in
    ''|*[!0-9]*) echo "run-all.sh: SECONDS must be a whole number, not \"$seconds\"" >&2; exit 2 ;;
esac

fuzz_dir="$build_dir/fuzz"
if [ ! -f "$fuzz_dir/targets.txt" ]; then
    echo "run-all.sh: $build_dir is not configured with -DBROVANEL_FUZZ=ON (no $fuzz_dir/targets.txt)" >&2
    exit 1
fi

jobs=${BROVANEL_FUZZ_BUILD_JOBS:-2}
cmake --build "$build_dir" -j"$jobs" --target brovanel_fuzzers

status=0
while read -r target seeds; do
    [ -n "$target" ] || continue
    if [ "$only" != "  " ] && [[ "$only" != *" $target "* ]]; then
        continue
    fi
    binary="$fuzz_dir/$target"
    work="$fuzz_dir/work/$target"
    artifacts="$fuzz_dir/artifacts/$target"
    rm -rf "$work"
    mkdir -p "$work" "$artifacts"
    cp "$fuzz_dir/seeds/$seeds"/* "$work"/
    echo "== $target: $seconds s"
    if ! "$binary" "$work" \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$artifacts/" -print_final_stats=1 >"$fuzz_dir/$target.log" 2>&1; then
        echo "run-all.sh: $target failed; see $fuzz_dir/$target.log and $artifacts/" >&2
        tail -n 40 "$fuzz_dir/$target.log" >&2
        status=1
    else
        # The executions, their rate, and the coverage at the end.
        grep -E "stat::number_of_executed_units|stat::average_exec_per_sec" "$fuzz_dir/$target.log" || true
        grep -E "cov:" "$fuzz_dir/$target.log" | tail -n 1 || true
    fi
done <"$fuzz_dir/targets.txt"
exit $status
