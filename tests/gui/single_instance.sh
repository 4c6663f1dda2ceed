#!/usr/bin/env bash
# One running program per user, and only per user: a copy with folders of its
# own (another user, another test) starts beside a running one, even while
# the framework's old machine-wide lock file is held; a second start of the
# same user ends at once and brings the running window to the front; while
# the running one has no window yet, the second start says it is running.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/guilib.sh"
gui_begin "$@"

PIDS=()
single_cleanup() {
  local pid
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  gui_cleanup
}
trap single_cleanup EXIT

# Holds the lock file the framework's own single-instance check used for the
# whole machine, as a copy of another user would.
JUCE_LOCK="/var/tmp/juceAppLock_Zelvo Plindor"
[ -d /var/tmp ] || JUCE_LOCK="/tmp/juceAppLock_Zelvo Plindor"
/usr/bin/python3 - "$JUCE_LOCK" >"$OUT/juce-lock.out" 2>&1 <<'PY' &
import fcntl, sys, time
try:
    f = open(sys.argv[1], "a")
    fcntl.lockf(f, fcntl.LOCK_EX | fcntl.LOCK_NB)
    print("HELD", flush=True)
except OSError as e:
    print("NOT HELD", e, flush=True)
time.sleep(300)
PY
PIDS+=("$!")
# Held (or found held by another copy) before the program starts.
gui_retry 50 0.1 grep -q HELD "$OUT/juce-lock.out" || true

# Starts the program with the given home; sets GUI_PID.
launch_in() {  # home log-name
  mkdir -p "$1"
  GUI_HOME="$1" GUI_LOG="$2" gui_launch "$PROGRAM"
  PIDS+=("$GUI_PID")
}

# Through the splash and the "Master Type" question to the main window.
to_main_window() {
  local splash question
  splash=$(gui_wait_window "^Zelvo Plindor$" 489 340)
  gui_click_until_gone "$splash" 244 305
  question=$(gui_wait_window "^Master Type$")
  gui_click_button "$question" "Individual Files"
  gui_wait_window "^Zelvo Plindor$" 921 610
}

# Waits for a process of this script to end; sets STATUS to its exit status.
wait_end() {  # pid seconds
  for _ in $(seq 1 $(( $2 * 10 ))); do
    if ! kill -0 "$1" 2>/dev/null; then
      STATUS=0
      wait "$1" || STATUS=$?
      return 0
    fi
    sleep 0.1
  done
  gui_fail "process $1 did not end within $2 s"
}

# A: the first user's program.
launch_in "$OUT/home-a" program-a.log
PID_A=$GUI_PID
MAIN_A=$(to_main_window)

# B: a copy with folders of its own starts beside A.
launch_in "$OUT/home-b" program-b.log
PID_B=$GUI_PID
MAIN_B=$(to_main_window)
gui_wait_ready "$MAIN_B"
gui_screenshot "$OUT/two-copies.png"

# C: a second start of A's user ends by itself
# and brings A's window to the front.
launch_in "$OUT/home-a" program-c.log
PID_C=$GUI_PID
wait_end "$PID_C" 20
[ "$STATUS" = "0" ] || gui_fail "the second start ended with status $STATUS"
gui_retry 50 0.1 eval '[ "$(xdotool getactivewindow 2>/dev/null)" = "$MAIN_A" ]' \
  || gui_fail "the running window was not brought to the front"
kill -0 "$PID_A" 2>/dev/null || gui_fail "the running program ended"
kill -0 "$PID_B" 2>/dev/null || gui_fail "the other copy ended"
gui_wait_still "$MAIN_A"
gui_screenshot "$OUT/raised.png"

# D: while a program of this user still asks its "Master Type" question (it
# has no main window yet), a second start says that the program is running.
launch_in "$OUT/home-d" program-d.log
PID_D=$GUI_PID
splash=$(gui_wait_window "^Zelvo Plindor$" 489 340)
gui_click_until_gone "$splash" 244 305
question=$(gui_wait_window "^Master Type$")
launch_in "$OUT/home-d" program-e.log
PID_E=$GUI_PID
box=$(gui_wait_window "^Zelvo Plindor$")
gui_wait_ready "$box"
gui_screenshot "$OUT/already-running.png"
gui_key_until_gone "$box" Return
wait_end "$PID_E" 20
[ "$STATUS" = "0" ] || gui_fail "the second start ended with status $STATUS"
# E has ended, after reading what D wrote down for it: D's question is
# still there.
GUI_PID=$PID_D
gui_is_visible "$question" || gui_fail "the first program's question went away"

echo "single_instance: passed"
