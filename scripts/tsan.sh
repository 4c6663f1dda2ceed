#!/usr/bin/env bash
# The tests of the worker threads under ThreadSanitizer (tests/tsan): burning
# and copying on virtual recorders, stopping jobs and failing drives, the job
# frame and its window, the DDP export, the level meter's workers.
# Configures a build folder of its own (build-tsan), builds only the one test
# executable with the JUCE modules and the program's library, and runs its
# tests under the suppressions of tests/tsan.supp; any race reported fails
# the run.
#
#   bash scripts/tsan.sh            build and run
#   bash scripts/tsan.sh build      build only
#   bash scripts/tsan.sh run [ctest arguments]
#
# TSAN_BUILD_JOBS (default 2): build jobs. Without a DISPLAY a private Xvfb
# display is started for the run (the dialogs' tests open windows).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${PLINDOR_TSAN_BUILD_DIR:-$ROOT/build-tsan}"
BUILD_JOBS="${TSAN_BUILD_JOBS:-2}"

build() {
  PLINDOR_BUILD_DIR="$BUILD" PLINDOR_CMAKE_ARGS="-DPLINDOR_TSAN=ON -DPLINDOR_BUILD_TESTS=OFF" \
    nice -n 10 bash "$ROOT/scripts/build.sh" -j "$BUILD_JOBS" --target plindor_tsan_tests
}

source "$ROOT/scripts/xdisplay.sh"

display() {
  [ -n "${DISPLAY:-}" ] && return 0
  trap xdisplay_stop EXIT
  xdisplay_start 141 190
}

run() {
  display
  export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$ROOT/tests/tsan.supp ${TSAN_OPTIONS:-}"
  ctest --test-dir "$BUILD/tests/tsan" --output-on-failure -j "${TSAN_TEST_JOBS:-2}" "$@"
}

case "${1:-all}" in
  build) build ;;
  run) shift; run "$@" ;;
  all) build; run ;;
  *) echo "usage: $0 [build|run [ctest arguments]]"; exit 2 ;;
esac
