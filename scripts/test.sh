#!/bin/sh
# Installs what is missing, builds everything with warnings as errors and
# runs every test. BUILD_DIR (default build-test, never the build/ of
# scripts/play.sh) and extra CMake flags can be given:
#   scripts/test.sh [BUILD_DIR] [CMAKE_FLAG]...
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
build_dir="${1:-build-test}"
[ $# -gt 0 ] && shift
cmake -S . -B "$build_dir" -DBROVANEL_WERROR=ON "$@" >/dev/null
cmake --build "$build_dir" -j"$(nproc)"
ctest --test-dir "$build_dir" -j"$(nproc)" --output-on-failure
