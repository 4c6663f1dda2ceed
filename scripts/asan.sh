#!/usr/bin/env bash
# The program and its in-window tests under AddressSanitizer: configures a
# build folder of its own (build-asan), builds the program and one test
# executable of the tests that work in a real window (tests/asan), then runs
# side by side, each on an X display of its own (scripts/own_display.sh):
# those tests, the GUI tests of quitting while a dialog runs
# (tests/gui/quit_dialogs.sh) and from every place of the keyboard focus in
# the main window (tests/gui/quit_focus.sh) against the instrumented program,
# and the random GUI run (tests/gui/random_run.sh), one process for each of a
# few fixed seeds (RANDOM_RUN_SEEDS replaces them). Any report of the
# sanitizer fails the run. Each part's output goes to
# build-asan/gui-artifacts/logs/ and is printed when all have ended.
#
#   bash scripts/asan.sh            build and run
#   bash scripts/asan.sh build      build only
#   bash scripts/asan.sh run [ctest arguments]
#
# ASAN_BUILD_JOBS (default: the number of processors): build jobs;
# ASAN_TEST_JOBS (default: the number of processors): the in-window tests
# side by side. Without a DISPLAY a private Xvfb display is started for the
# listing of the tests.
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
  # the end with status 23 (the GUI scripts also search the program's log).
  export ASAN_OPTIONS="halt_on_error=1 detect_leaks=1 ${ASAN_OPTIONS:-}"
  export LSAN_OPTIONS="suppressions=$ROOT/tests/asan/lsan.supp ${LSAN_OPTIONS:-}"
  local art="$BUILD/gui-artifacts" logs="$BUILD/gui-artifacts/logs" own="$ROOT/scripts/own_display.sh"
  local names=() pids=() name seed status=0
  rm -rf "$logs"
  mkdir -p "$logs"
  part() {  # name command...
    names+=("$1")
    local log="$logs/$1.log"
    shift
    "$@" >"$log" 2>&1 &
    pids+=("$!")
  }
  part in-window-tests ctest --test-dir "$BUILD/tests/asan" --output-on-failure -j "${ASAN_TEST_JOBS:-$(nproc)}" "$@"
  part quit_dialogs bash "$own" bash "$ROOT/tests/gui/quit_dialogs.sh" "$BUILD/plindor" "$art"
  part quit_focus bash "$own" bash "$ROOT/tests/gui/quit_focus.sh" "$BUILD/plindor" "$art"
  # Three seeds: loaded files without a sound output (Play warns), a copied
  # CD without one, loaded files with one; 150 actions each, each seed in a
  # process and on a display of its own.
  for seed in ${RANDOM_RUN_SEEDS:-4 5 2}; do
    part "random_run-seed$seed" env RANDOM_RUN_SEEDS="$seed" RANDOM_RUN_ACTIONS="${RANDOM_RUN_ACTIONS:-150}" \
      bash "$own" bash "$ROOT/tests/gui/random_run.sh" "$BUILD/plindor" "$art/random_run-seed$seed"
  done
  # The logs of the parts that passed first, those of the failed ones last,
  # where the end of the output shows them.
  local failed=()
  for i in "${!pids[@]}"; do
    name=${names[$i]}
    if wait "${pids[$i]}"; then
      echo "---- $name: passed"
      cat "$logs/$name.log"
    else
      failed+=("$name")
      status=1
    fi
  done
  for name in "${failed[@]}"; do
    echo "---- $name: FAILED"
    cat "$logs/$name.log"
  done
  return "$status"
}

case "${1:-all}" in
  build) build ;;
  run) shift; run "$@" ;;
  all) build; run ;;
  *) echo "usage: $0 [build|run [ctest arguments]]"; exit 2 ;;
esac
