#!/usr/bin/env bash
# A machine without any sound device (ALSA given an empty configuration):
# the program warns once, before the main window shows, and then runs.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/guilib.sh"
gui_begin "$@"

: >"$OUT/no-sound.conf"
export ALSA_CONFIG_PATH="$OUT/no-sound.conf"
export GUI_KEEP_START_WARNING=1

gui_launch "$PROGRAM"
splash=$(gui_wait_window "^Zelvo Plindor$" 489 340)
gui_click_until_gone "$splash" 244 305   # Continue
question=$(gui_wait_window "^Master Type$")
gui_click_button "$question" "Individual Files"

warning=$(gui_wait_window_unless "^Warning!$" "^Zelvo Plindor$" 20)
gui_wait_still "$warning"
gui_screenshot "$OUT/warning.png"
gui_key_until_gone "$warning" Return

main=$(gui_wait_window "^Zelvo Plindor$" 921 610)
gui_sync "$main"
if xdotool search --all --onlyvisible --pid "$GUI_PID" --name '^Warning!$' >/dev/null 2>&1; then
  gui_fail "the warning was shown more than once"
fi
gui_wait_still "$main"   # drawn again where the About box was
gui_screenshot "$OUT/main.png"

gui_close_and_wait "$main"
[ "$GUI_STATUS" = 0 ] || gui_fail "the program ended with status $GUI_STATUS"
echo "audio: passed"
