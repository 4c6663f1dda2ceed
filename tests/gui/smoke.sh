#!/usr/bin/env bash
# Starts the real program, gets past the start-up panel and the "Master Type"
# question, checks the main window's title and size, takes a screenshot and
# quits through the window's close button.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/guilib.sh"
gui_begin "$@"

gui_launch "$PROGRAM"

splash=$(gui_wait_window "^Zelvo Plindor$" 489 340)   # 487 x 338 panel inside a 1-pixel border
gui_click_until_gone "$splash" 244 305   # Continue (150 x 24, centred at the bottom)

question=$(gui_wait_window "^Master Type$")
gui_wait_ready "$question"
gui_screenshot "$ARTIFACTS/smoke/master-type.png"
gui_click_button "$question" "Individual Files"

main=$(gui_wait_window "^Zelvo Plindor$" 921 610)
gui_assert_size "$main" 921 610
gui_wait_ready "$main"
gui_screenshot "$ARTIFACTS/smoke/main-window.png"

gui_close_and_wait "$main"
grep -q 'name="lastMainWindowPos" val="[0-9]' "$GUI_HOME/.config/Zelvo_Plindor/Zelvo_Plindor.settings" \
  || gui_fail "the window position was not stored"
echo "smoke: passed"
