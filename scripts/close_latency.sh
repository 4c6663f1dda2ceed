#!/usr/bin/env bash
# How soon the main window acts on a close request that comes shortly after a
# box has closed, on a busy machine: a loaded project, its quit question
# answered "OK" (the box closes and the program goes on), then after a pause
# of 0 to 1.5 s the window manager's close again; the time until the quit
# question shows is measured, CLOSES times over, with BUSY busy loops running
# beside the program. Every close must be acted on within 1 s. A measurement,
# not a test of the suite.
#
#   bash scripts/close_latency.sh [PROGRAM] [CLOSES] [BUSY]
#
# PROGRAM defaults to build/plindor, CLOSES to 50, BUSY to 6. Without a
# DISPLAY a private Xvfb display is started.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
PROGRAM="${1:-$ROOT/build/plindor}"
CLOSES="${2:-50}"
BUSY="${3:-6}"
source "$ROOT/tests/gui/guilib.sh"
source "$ROOT/scripts/xdisplay.sh"

BUSY_PIDS=()
finish() {
  [ ${#BUSY_PIDS[@]} -gt 0 ] && kill "${BUSY_PIDS[@]}" 2>/dev/null || true
  xdisplay_stop
}
[ -n "${DISPLAY:-}" ] || { trap finish EXIT; xdisplay_start 231 260; }

OUT="$(mktemp -d)"
gui_prepare "$OUT"
trap 'gui_cleanup; finish' EXIT
mkdir -p "$OUT/audio"
sox -n -r 44100 -b 16 -c 2 "$OUT/audio/01 First.wav" synth 4 sine 440 gain -9
sox -n -r 44100 -b 16 -c 2 "$OUT/audio/02 Second.wav" synth 4 sine 330 gain -9
gui_start_web_service u p r ok 3600
gui_write_settings "webServiceBase=http://127.0.0.1:$WEB_PORT/zqmutilities/ZQMService.asmx/" \
  "defaultpause=150" "indexoffset=10"
gui_launch "$PROGRAM" "$OUT/audio"
main=$(gui_through_start "Individual Files")
gui_step1_load_folder "$main" "$OUT/audio" "C-7" "P-9"

# Busy loops, each ended by the trap at the latest after an hour.
for _ in $(seq 1 "$BUSY"); do
  timeout 3600 bash -c 'while :; do :; done' &
  BUSY_PIDS+=("$!")
done

question_id() {
  xdotool search --all --onlyvisible --pid "$GUI_PID" --name '^Warning!$' 2>/dev/null | head -n 1
}
# Closes the window and prints the milliseconds until the quit question
# shows (polled every 10 ms; at most 20 s).
close_and_time() {
  local start now id
  start=$EPOCHREALTIME
  gui_close "$main"
  for _ in $(seq 1 2000); do
    id=$(question_id) || true
    if [ -n "$id" ]; then
      now=$EPOCHREALTIME
      echo "$(echo "($now - $start) * 1000 / 1" | bc) $id"
      return 0
    fi
    sleep 0.01
  done
  echo "20000 none"
}

late=0
times=()
for n in $(seq 1 "$CLOSES"); do
  read -r ms question < <(close_and_time)
  times+=("$ms")
  [ "$ms" -gt 1000 ] && late=$((late + 1))
  printf 'close %2d: %5d ms\n' "$n" "$ms"
  [ "$question" = none ] && gui_fail "close $n: no quit question within 20 s"
  gui_wait_ready "$question"
  gui_answer "$question" first   # OK
  # A pause of 0 to 1.5 s after the box has gone.
  sleep "$(printf '0.%03d' $((RANDOM % 1000)))"
  [ $((RANDOM % 2)) = 0 ] && sleep 0.5
done

sorted=$(printf '%s\n' "${times[@]}" | sort -n)
echo "closes: $CLOSES, busy loops: $BUSY"
echo "min $(echo "$sorted" | head -n 1) ms, median $(echo "$sorted" | sed -n "$(( (CLOSES + 1) / 2 ))p") ms, max $(echo "$sorted" | tail -n 1) ms"
echo "acted on later than 1 s: $late"
gui_close "$main"
question=$(gui_wait_window "^Warning!$")
gui_wait_ready "$question"
gui_answer "$question" second   # Exit
gui_wait_exit 20
rm -rf "$OUT"
[ "$late" = 0 ]
