#!/usr/bin/env bash
# Replays the virtual-disc fuzz inputs (the committed regressions, and the
# corpus of earlier fuzz runs when there is one) through the real reading
# path under valgrind: libcdio is not built with any sanitizer, so what its
# cue parser reads or writes out of bounds, or leaks, only valgrind sees.
# Any valgrind error, or a definite leak, fails the script.
#
#   bash scripts/valgrind_cdio.sh             regressions, then the corpus
#   bash scripts/valgrind_cdio.sh FILE|DIR... only these inputs
#
# The replay program is built in the ordinary build folder (target
# replay_virtual_disc, not built by default); VALGRIND_BUILD_JOBS (default 2).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${PLINDOR_BUILD_DIR:-$ROOT/build}"
CORPUS="${PLINDOR_FUZZ_BUILD_DIR:-$ROOT/build-fuzz}/corpus/fuzz_virtual_disc"

PLINDOR_BUILD_DIR="$BUILD" bash "$ROOT/scripts/build.sh" -j "${VALGRIND_BUILD_JOBS:-2}" --target replay_virtual_disc >/dev/null

inputs=("$@")
if [ ${#inputs[@]} -eq 0 ]; then
  inputs=("$ROOT/tests/fuzz/regressions/fuzz_virtual_disc")
  [ -d "$CORPUS" ] && [ -n "$(ls -A "$CORPUS")" ] && inputs+=("$CORPUS")
fi

LOG="$BUILD/replay/valgrind.log"
unset DISPLAY
if valgrind --quiet --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite \
     --show-leak-kinds=definite --track-origins=yes --suppressions="$ROOT/tests/fuzz/valgrind.supp" --log-file="$LOG" \
     "$BUILD/replay/replay_virtual_disc" "${inputs[@]}"; then
  echo "valgrind: no error ($(printf '%s ' "${inputs[@]}"))"
else
  echo "FAILED: valgrind found errors replaying the virtual-disc inputs (see $LOG)"
  head -60 "$LOG"
  exit 1
fi
