#!/usr/bin/env bash
# The menu bar's menus with the mouse alone, in the real program: after the
# window has been idle for a while (the framework then lets go of its back
# buffer), a click on a menu's title opens the menu, the menu stays open, and
# a click on an item carries it out.
set -euo pipefail
PROGRAM="$1"
ARTIFACTS="$2"
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$HERE/guilib.sh"

gui_start "$PROGRAM" "$ARTIFACTS/menus"
OUT="$ARTIFACTS/menus"
main=$(gui_through_start "Individual Files")

# Opens the menu whose title lies at x in the bar and checks that it is still
# open 1.5 s later: the strip below its title no longer shows what it showed.
open_menu() {  # x name
  xdotool mousemove 0 0
  sleep 4
  gui_crop "$main" "$1" 10 90 40 "$OUT/$2-before.png"
  xdotool windowactivate "$main" 2>/dev/null || true
  xdotool mousemove --window "$main" "$1" 12 click 1
  sleep 1.5
  gui_crop "$main" "$1" 10 90 40 "$OUT/$2-open.png"
  gui_screenshot "$OUT/$2-open-screen.png"
  local changed
  changed=$(gui_pixels_differing "$OUT/$2-before.png" "$OUT/$2-open.png")
  [ "${changed:-0}" -gt 300 ] || gui_fail "the $2 menu did not stay open ($changed pixels changed)"
}

# Help is the third title (Tools, Edit, Help, Tech Support); its items are
# Instructions and About, one below the other.
open_menu 125 help
xdotool mousemove --window "$main" 140 60 click 1
about=$(gui_wait_window "^About$")
gui_key_until_gone "$about" Escape

# Tools holds Audio Settings only.
open_menu 20 tools
xdotool mousemove --window "$main" 60 36 click 1
settings=$(gui_wait_window "^Audio Settings$")
gui_key_until_gone "$settings" Escape

gui_close_and_wait "$main"
echo "menus: passed"
