#!/usr/bin/env bash
# The windows of a fixed size, the start-up panel, the boxes, "About" and
# "Audio Settings", cannot be maximised or resized: the window manager
# offers no such button and no such entry in the window menu, and they say
# they cannot be minimised either (this window manager offers minimising to
# every window whatever it says). The main window keeps all of it.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/guilib.sh"
gui_begin "$@"

gui_launch "$PROGRAM"

splash=$(gui_wait_window "^Zelvo Plindor$" 489 340)
gui_expect_close_only "$splash" "start-up panel"
gui_click_until_gone "$splash" 244 305

question=$(gui_wait_window "^Master Type$")
gui_expect_close_only "$question" "Master Type"
gui_click_button "$question" "Individual Files"
main=$(gui_wait_window "^Zelvo Plindor$" 921 610)
gui_retry 30 0.1 eval 'gui_allowed_actions "$main" | grep -q _NET_WM_ACTION_MAXIMIZE_HORZ' \
  || gui_fail "the main window can no longer be maximised: $(gui_allowed_actions "$main")"

# Help > About (the Help menu's second item), then Tools > Audio Settings
# (the Tools menu's first item): each key goes in once the menu is seen open
# below its title.
about=$(gui_open_about "$main")
gui_expect_close_only "$about" "About"
gui_key_until_gone "$about" Escape

settings=$(gui_open_audio_settings "$main")
gui_expect_close_only "$settings" "Audio Settings"
gui_key_until_gone "$settings" Escape

gui_close_and_wait "$main"
echo "fixed_windows: passed"
