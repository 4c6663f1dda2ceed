#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test under a private X
# display (the program's windows and progress windows need one).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${PLINDOR_BUILD_DIR:-$ROOT/build}"
bash "$ROOT/scripts/setup.sh"
bash "$ROOT/scripts/build.sh"

source "$ROOT/scripts/xdisplay.sh"
trap xdisplay_stop EXIT
xdisplay_start 90 140

cd "$BUILD"
ctest --output-on-failure -j "$(nproc)" "$@"

# A whole run (no ctest arguments) also builds the fuzz targets and runs each
# briefly over its seeds and regression inputs (scripts/fuzz.sh).
if [ $# -eq 0 ] && [ "${PLINDOR_SKIP_FUZZ:-0}" != 1 ]; then
  FUZZ_SECONDS="${FUZZ_SECONDS:-20}" bash "$ROOT/scripts/fuzz.sh"
fi

# A whole run also replays the virtual-disc regression inputs and the corpus
# the fuzz step grew under valgrind (seconds: about 700 inputs in 10 s;
# scripts/valgrind_cdio.sh), for libcdio, which no sanitizer sees into;
# PLINDOR_SKIP_VALGRIND=1 leaves it out.
if [ $# -eq 0 ] && [ "${PLINDOR_SKIP_VALGRIND:-0}" != 1 ]; then
  bash "$ROOT/scripts/valgrind_cdio.sh"
fi

# A whole run also builds the recorder's tests with ThreadSanitizer and runs
# them on the display above (scripts/tsan.sh); PLINDOR_SKIP_TSAN=1 leaves it out.
if [ $# -eq 0 ] && [ "${PLINDOR_SKIP_TSAN:-0}" != 1 ]; then
  bash "$ROOT/scripts/tsan.sh"
fi

# A whole run also builds the program and its in-window tests with
# AddressSanitizer and runs those tests and the GUI tests of quitting while a
# dialog runs against it (scripts/asan.sh); PLINDOR_SKIP_ASAN=1 leaves it out.
if [ $# -eq 0 ] && [ "${PLINDOR_SKIP_ASAN:-0}" != 1 ]; then
  bash "$ROOT/scripts/asan.sh"
fi
