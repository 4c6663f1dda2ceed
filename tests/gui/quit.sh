#!/usr/bin/env bash
# Ctrl+Q quits cleanly, every time: the program is started and quit with
# Ctrl+Q many times in a row; each run must end with status 0 and leave the
# window position and the table layout in the settings file.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/guilib.sh"
gui_begin "$@"

SETTINGS="$GUI_HOME/.config/Zelvo_Plindor/Zelvo_Plindor.settings"
RUNS=12

for run in $(seq 1 $RUNS); do
  rm -f "$SETTINGS"
  gui_launch "$PROGRAM"
  splash=$(gui_wait_window "^Zelvo Plindor$" 489 340)
  gui_click_until_gone "$splash" 244 305   # Continue
  question=$(gui_wait_window "^Master Type$")
  gui_click_button "$question" "Individual Files"
  main=$(gui_wait_window "^Zelvo Plindor$" 921 610)
  # Ctrl+Q once the main window takes the keyboard; pressed again only when
  # the window is still there 2 s later.
  gui_wait_ready "$main"
  gui_key_until_gone "$main" ctrl+q
  gui_wait_exit 20
  cp "$GUI_ART/program.log" "$GUI_ART/program-$run.log"
  [ "$GUI_STATUS" = 0 ] || gui_fail "run $run of $RUNS: Ctrl+Q ended the program with status $GUI_STATUS"
  [ -f "$SETTINGS" ] || gui_fail "run $run of $RUNS: no settings file after Ctrl+Q"
  grep -q 'name="lastMainWindowPos" val="[0-9]' "$SETTINGS" \
    || gui_fail "run $run of $RUNS: the window position was not stored"
  grep -q '<TABLELAYOUT ' "$SETTINGS" \
    || gui_fail "run $run of $RUNS: the table layout was not stored"
done
echo "quit: passed ($RUNS runs)"
