#!/usr/bin/env bash
# The program and its in-window tests under AddressSanitizer: configures a
# build folder of its own (build-asan), builds the program and one test
# executable of the tests that work in a real window (tests/asan), then runs
# those tests and the GUI tests of quitting while a dialog runs
# (tests/gui/quit_dialogs.sh) and from every place of the keyboard focus in
# the main window (tests/gui/quit_focus.sh) against the instrumented program,
# then the random GUI run (tests/gui/random_run.sh) for a few fixed seeds
# (RANDOM_RUN_SEEDS replaces them). Any report of the sanitizer fails the run.
#
#   bash scripts/asan.sh            build and run
#   bash scripts/asan.sh build      build only
#   bash scripts/asan.sh run [ctest arguments]
#
# ASAN_BUILD_JOBS (default: the number of processors): build jobs. Without a
# DISPLAY a private Xvfb display is started for the run.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${PLINDOR_ASAN_BUILD_DIR:-$ROOT/build-asan}"
BUILD_JOBS="${ASAN_BUILD_JOBS:-$(nproc)}"

build() {
  PLINDOR_BUILD_DIR="$BUILD" PLINDOR_CMAKE_ARGS="-DPLINDOR_ASAN=ON -DPLINDOR_BUILD_TESTS=OFF" \
    nice -n 10 bash "$ROOT/scripts/build.sh" -j "$BUILD_JOBS" --target plindor plindor_asan_tests
}

source "$ROOT/scripts/xdisplay.sh"

display() {
  [ -n "${DISPLAY:-}" ] && return 0
  trap xdisplay_stop EXIT
  xdisplay_start 191 230
}

run() {
  display
  # Every report fails: an error ends the process with status 1, a leak at
  # the end with status 23 (the GUI script also searches the program's log).
  export ASAN_OPTIONS="halt_on_error=1 detect_leaks=1 ${ASAN_OPTIONS:-}"
  export LSAN_OPTIONS="suppressions=$ROOT/tests/asan/lsan.supp ${LSAN_OPTIONS:-}"
  ctest --test-dir "$BUILD/tests/asan" --output-on-failure "$@"
  bash "$ROOT/tests/gui/quit_dialogs.sh" "$BUILD/plindor" "$BUILD/gui-artifacts"
  bash "$ROOT/tests/gui/quit_focus.sh" "$BUILD/plindor" "$BUILD/gui-artifacts"
  # Three seeds: loaded files without a sound output (Play warns), a copied
  # CD without one, loaded files with one; about five minutes in all on an
  # otherwise idle machine (150 actions each).
  RANDOM_RUN_SEEDS="${RANDOM_RUN_SEEDS:-4 5 2}" RANDOM_RUN_ACTIONS="${RANDOM_RUN_ACTIONS:-150}" \
    bash "$ROOT/tests/gui/random_run.sh" "$BUILD/plindor" "$BUILD/gui-artifacts"
}

case "${1:-all}" in
  build) build ;;
  run) shift; run "$@" ;;
  all) build; run ;;
  *) echo "usage: $0 [build|run [ctest arguments]]"; exit 2 ;;
esac
