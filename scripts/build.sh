#!/usr/bin/env bash
# Configures and builds the program, the tests and the benchmarks.
# PLINDOR_CMAKE_ARGS: further options for a new build folder (the sanitizer
# builds, scripts/tsan.sh and scripts/asan.sh); arguments go to the build
# (-j N, --target T).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${PLINDOR_BUILD_DIR:-$ROOT/build}"

export CCACHE_BASEDIR="$ROOT"
export CCACHE_SLOPPINESS=time_macros
export CCACHE_NOHASHDIR=1

if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    ${PLINDOR_CMAKE_ARGS:-}
fi
cmake --build "$BUILD" -j "$(nproc)" "$@"
