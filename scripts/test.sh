#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test under private X
# displays (the program's windows and progress windows need one).
#
#   bash scripts/test.sh                   the whole run (what .ci/run does)
#   bash scripts/test.sh [ctest arguments] the build, then ctest with them
#
# A whole run has four stages that run side by side, each with its own build
# folder:
#
#   main  the build (program, tests, benchmarks), then ctest: the unit tests
#         on one display started here, each GUI script and *InWindow test on
#         a display of its own (scripts/own_display.sh)
#   fuzz  the fuzz targets (scripts/fuzz.sh), then, once the main build is
#         there, the valgrind replay of the virtual-disc inputs and the corpus
#         the fuzz step grew (scripts/valgrind_cdio.sh)
#   tsan  the recorder's tests under ThreadSanitizer (scripts/tsan.sh)
#   asan  the program and its in-window tests under AddressSanitizer, the GUI
#         tests of quitting and the random run (scripts/asan.sh)
#
# The main build runs at normal priority; the sanitizer builds are niced, so
# they take the processors the main stage leaves idle. Each stage writes its
# output to <build>/ci/<stage>.log, printed when the stage ends; a table of
# the stages' times and the load ends the run. PLINDOR_SKIP_FUZZ,
# PLINDOR_SKIP_VALGRIND, PLINDOR_SKIP_TSAN and PLINDOR_SKIP_ASAN=1 leave a
# stage (or step) out; CTEST_JOBS sets ctest's parallel tests.
# PLINDOR_TEST_DISPLAYS ("first last", default "90 140") is where the shared
# display is looked for; PLINDOR_OWN_DISPLAYS (scripts/own_display.sh) where
# the displays of the tests that have their own are.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${PLINDOR_BUILD_DIR:-$ROOT/build}"
CORES="$(nproc)"
CTEST_JOBS="${CTEST_JOBS:-$CORES}"
bash "$ROOT/scripts/setup.sh"

source "$ROOT/scripts/xdisplay.sh"
trap xdisplay_stop EXIT
# shellcheck disable=SC2086
xdisplay_start ${PLINDOR_TEST_DISPLAYS:-90 140}

if [ $# -gt 0 ]; then
  bash "$ROOT/scripts/build.sh"
  cd "$BUILD"
  ctest --output-on-failure -j "$CTEST_JOBS" "$@"
  exit
fi

LOGS="$BUILD/ci"
rm -rf "$LOGS"
mkdir -p "$LOGS"
T0=$(date +%s)

# Runs one step of a stage and notes in $LOGS/steps its times, the processor
# time it took (user and system, of every process it waited for) and the load.
step() {  # name command...
  local name="$1" start status=0 cpu
  shift
  start=$(date +%s)
  ( "$@"; status=$?; times >"$LOGS/$name.times"; exit "$status" ) || status=$?
  # The second line of `times`: the processes waited for.
  cpu=$(awk 'NR == 2 { split($1, u, "m"); split($2, s, "m"); printf "%.0f", u[1] * 60 + u[2] + s[1] * 60 + s[2] }' \
          "$LOGS/$name.times" 2>/dev/null) || cpu=0
  echo "$name $status $start $(date +%s) $(cut -d' ' -f1 /proc/loadavg) ${cpu:-0}" >>"$LOGS/steps"
  return "$status"
}

main_stage() {
  # With the replay program of the valgrind step (not built by default).
  step main-build bash "$ROOT/scripts/build.sh" --target all replay_virtual_disc
  touch "$LOGS/main.built"
  cd "$BUILD"
  step main-ctest ctest --output-on-failure -j "$CTEST_JOBS"
}

fuzz_stage() {
  local status=0
  if [ "${PLINDOR_SKIP_FUZZ:-0}" != 1 ]; then
    FUZZ_SECONDS="${FUZZ_SECONDS:-20}" FUZZ_NICE="${FUZZ_NICE:-0}" FUZZ_BUILD_JOBS="${FUZZ_BUILD_JOBS:-$((CORES / 2))}" \
      step fuzz bash "$ROOT/scripts/fuzz.sh" || status=1
  fi
  if [ "${PLINDOR_SKIP_VALGRIND:-0}" != 1 ]; then
    # The replay program comes from the main build: wait for it, and never
    # build in that folder while the main stage does.
    while [ ! -e "$LOGS/main.built" ] && [ ! -e "$LOGS/main.status" ]; do sleep 2; done
    if [ -e "$LOGS/main.built" ]; then
      step valgrind bash "$ROOT/scripts/valgrind_cdio.sh" || status=1
    else
      echo "FAILED: no valgrind replay, the main build failed"
      status=1
    fi
  fi
  return "$status"
}

# The sanitizer stages start displays of their own (scripts/tsan.sh,
# scripts/asan.sh), never the main stage's.
tsan_stage() {
  unset DISPLAY
  TSAN_BUILD_JOBS="${TSAN_BUILD_JOBS:-$((CORES / 2))}" step tsan-build bash "$ROOT/scripts/tsan.sh" build
  TSAN_TEST_JOBS="${TSAN_TEST_JOBS:-$((CORES / 2))}" step tsan-run bash "$ROOT/scripts/tsan.sh" run
}

asan_stage() {
  unset DISPLAY
  ASAN_BUILD_JOBS="${ASAN_BUILD_JOBS:-$((CORES / 2))}" step asan-build bash "$ROOT/scripts/asan.sh" build
  step asan-run bash "$ROOT/scripts/asan.sh" run
}

# Runs a stage in the background; its log, status and times go to $LOGS.
declare -A STAGE_OF
start_stage() {  # name
  (
    set +e
    start=$(date +%s)
    echo "$(cat /proc/loadavg | cut -d' ' -f1-3)" >"$LOGS/$1.load-start"
    ( set -e; "$1_stage" ) >"$LOGS/$1.log" 2>&1
    status=$?
    echo "$status $start $(date +%s) $(cut -d' ' -f1-3 /proc/loadavg)" >"$LOGS/$1.status"
    exit "$status"
  ) &
  STAGE_OF[$!]=$1
}

stages=(main)
[ "${PLINDOR_SKIP_FUZZ:-0}" = 1 ] && [ "${PLINDOR_SKIP_VALGRIND:-0}" = 1 ] || stages+=(fuzz)
[ "${PLINDOR_SKIP_TSAN:-0}" = 1 ] || stages+=(tsan)
[ "${PLINDOR_SKIP_ASAN:-0}" = 1 ] || stages+=(asan)
echo "test.sh: stages ${stages[*]} side by side on $CORES processors (load $(cut -d' ' -f1-3 /proc/loadavg)); logs in $LOGS"
for s in "${stages[@]}"; do start_stage "$s"; done

failed=()
while [ ${#STAGE_OF[@]} -gt 0 ]; do
  status=0
  wait -n -p done_pid "${!STAGE_OF[@]}" || status=$?
  name=${STAGE_OF[$done_pid]}
  unset "STAGE_OF[$done_pid]"
  echo
  echo "=================== stage $name: $([ "$status" = 0 ] && echo passed || echo FAILED) after $(( $(date +%s) - T0 )) s ==================="
  cat "$LOGS/$name.log"
  [ "$status" = 0 ] || failed+=("$name")
done

echo
echo "stage   result   from     to   minutes   load at start, at end (1, 5, 15 min)"
for s in "${stages[@]}"; do
  read -r status start end load1 load5 load15 <"$LOGS/$s.status"
  printf '%-6s  %-6s %5d s %5d s   %5.1f     %s; %s %s %s\n' "$s" "$([ "$status" = 0 ] && echo passed || echo FAILED)" \
    $((start - T0)) $((end - T0)) "$(echo "($end - $start) / 60" | bc -l)" "$(cat "$LOGS/$s.load-start")" "$load1" "$load5" "$load15"
done
echo
echo "step         result   from     to   minutes   processor minutes   load at its end"
while read -r name status start end load cpu; do
  printf '%-11s  %-6s %5d s %5d s   %5.1f     %5.1f               %s\n' "$name" \
    "$([ "$status" = 0 ] && echo passed || echo FAILED)" $((start - T0)) $((end - T0)) \
    "$(echo "($end - $start) / 60" | bc -l)" "$(echo "$cpu / 60" | bc -l)" "$load"
done < <(sort -k3,3n "$LOGS/steps" 2>/dev/null)
echo "whole run: $(( $(date +%s) - T0 )) s on $CORES processors"
if [ ${#failed[@]} -gt 0 ]; then
  # Whoever reads only the end of the output sees what failed: each failed
  # stage's lines that tell a failure, then the end of its log.
  for s in "${failed[@]}"; do
    echo
    echo "=================== stage $s FAILED: what failed ($LOGS/$s.log) ==================="
    grep -E 'FAILED|Failed|failed|[Ee]rror[: ]|ERROR: |WARNING: ThreadSanitizer|SUMMARY: |Timeout|timed out|Segmentation|Aborted' \
      "$LOGS/$s.log" | tail -n 40 || true
    echo "------------------- the end of its log -------------------"
    tail -n 40 "$LOGS/$s.log"
  done
  echo
  echo "FAILED stages: ${failed[*]}"
  exit 1
fi
