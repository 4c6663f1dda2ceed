#!/usr/bin/env bash
# The menu bar's menus with the mouse alone, in the real program: after the
# window has been idle for a while (the framework then lets go of its back
# buffer), a click on a menu's title opens the menu, the menu stays open, and
# a click on an item carries it out.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/guilib.sh"
gui_begin "$@"

gui_launch "$PROGRAM"
main=$(gui_through_start "Individual Files")

# Waits until the main window, menu bar and all, has shown the same picture
# for 3.5 s running: it has painted nothing for that long, and the framework
# lets go of a window's back buffer after 3 s without a paint. A window that
# keeps painting for 20 s fails the test.
wait_idle() {
  local picture now since
  picture=$(gui_picture "$main" 0 -20 920 610)
  since=$EPOCHREALTIME
  for _ in $(seq 1 200); do
    sleep 0.1
    now=$(gui_picture "$main" 0 -20 920 610)
    if [ "$now" != "$picture" ]; then
      picture=$now; since=$EPOCHREALTIME
    elif [ "$(echo "$EPOCHREALTIME - $since >= 3.5" | bc)" = 1 ]; then
      return 0
    fi
  done
  gui_fail "the main window kept painting for 20 s"
}

# Opens the menu whose title lies at x in the bar, once the window has been
# idle, and checks that it stays open: the strip below its title no longer
# shows what it showed, and the pointer moved onto the item (x, y in the
# window) lights it up. The window manager's answer to the paint that took a
# new back buffer comes in before that move, so a menu it closed would not
# light up.
open_menu() {  # title-x item-x item-y name
  xdotool mousemove 0 0
  gui_activate "$main" || gui_fail "the main window has gone"
  wait_idle
  gui_crop "$main" "$1" 10 90 40 "$OUT/$4-before.png"
  local closed item changed
  closed=$(gui_picture "$main" "$1" 10 90 40)
  xdotool mousemove --window "$main" "$1" 12 click 1
  gui_until_changed "$closed" 5 "$main" "$1" 10 90 40 || gui_fail "the $4 menu did not open, or closed at once"
  # The item's row, 60 x 12 pixels round the point (the window's picture
  # starts 1 pixel right of and 20 below its corner).
  item=$(gui_picture "$main" $(($2 - 31)) $(($3 - 26)) 60 12)
  xdotool mousemove --window "$main" "$2" "$3"
  gui_until_changed "$item" 5 "$main" $(($2 - 31)) $(($3 - 26)) 60 12 \
    || gui_fail "the $4 menu did not stay open: its item did not light up under the pointer"
  gui_wait_still "$main" "$1" 10 90 40
  gui_crop "$main" "$1" 10 90 40 "$OUT/$4-open.png"
  gui_screenshot "$OUT/$4-open-screen.png"
  changed=$(gui_pixels_differing "$OUT/$4-before.png" "$OUT/$4-open.png")
  [ "${changed:-0}" -gt 0 ] || gui_fail "the $4 menu did not stay open (the strip below its title shows what it showed)"
  xdotool click 1
}

# Help is the third title (Tools, Edit, Help, Tech Support); its items are
# Instructions and About, one below the other.
open_menu 125 140 60 help
about=$(gui_wait_window "^About$")
gui_key_until_gone "$about" Escape

# Tools holds Audio Settings first, then Export Tracks as WAV... and PQ Sheet...
open_menu 20 60 36 tools
settings=$(gui_wait_window "^Audio Settings$")
gui_key_until_gone "$settings" Escape

gui_close_and_wait "$main"
echo "menus: passed"
