#!/usr/bin/env bash
# The keyboard focus shows where it is: Tab in the "Master Type" question
# reaches its buttons one after the other, the focused one ringed in the
# focus colour, and Return answers with it; a clicked disc field shows the
# same colour round it.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/guilib.sh"
gui_begin "$@"

gui_launch "$PROGRAM"
FOCUS='#4682B4'   # the focus colour (steel blue)

splash=$(gui_wait_window "^Zelvo Plindor$" 489 340)
gui_click_until_gone "$splash" 244 305
question=$(gui_wait_window "^Master Type$")
eval "$(xdotool getwindowgeometry --shell "$question")"
QW=$WIDTH; QH=$HEIGHT
# The strip along the box's bottom round its first two buttons, cut between
# them (the first ends before 35 % of the width, the second runs from after
# 35 % to before 75 %, where the third starts). A ringed button shows a whole
# 2-pixel outline round its 172 x 28 (first) or 225 x 28 (second) pixels;
# the other part none of the colour.
halves() {  # name
  gui_crop "$question" 0 $((QH - 48)) $((QW * 35 / 100)) 40 "$OUT/$1-left.png"
  gui_crop "$question" $((QW * 35 / 100)) $((QH - 48)) $((QW * 75 / 100 - QW * 35 / 100)) 40 "$OUT/$1-right.png"
  LEFT=$(gui_colour_pixels "$OUT/$1-left.png" "$FOCUS")
  RIGHT=$(gui_colour_pixels "$OUT/$1-right.png" "$FOCUS")
}
# Opened and drawn, with the keyboard: no button shows the focus.
gui_wait_ready "$question"
halves opened
[ "$LEFT" = 0 ] && [ "$RIGHT" = 0 ] || gui_fail "a button shows the focus as the box opens ($LEFT, $RIGHT)"

xdotool key Tab
first_ringed() { halves tab1; gui_outline_whole "$OUT/tab1-left.png" "$FOCUS" 172 28 && [ "$RIGHT" = 0 ]; }
gui_retry 30 0.1 first_ringed || gui_fail "Tab showed no focus on \"Audio CD (Physical Disc)\" ($LEFT, $RIGHT)"
xdotool key Tab
second_ringed() { halves tab2; gui_outline_whole "$OUT/tab2-right.png" "$FOCUS" 225 28 && [ "$LEFT" = 0 ]; }
gui_retry 30 0.1 second_ringed || gui_fail "a second Tab did not move the focus to the next button ($LEFT, $RIGHT)"
gui_screenshot "$OUT/01-second-button.png"
gui_key_until_gone "$question" Return
main=$(gui_wait_window "^Zelvo Plindor$" 921 610)
gui_wait_ready "$main"

# A clicked disc field ("Album Title", 120 x 24) is ringed in the focus colour.
FIELD_X=831; FIELD_Y=281
gui_click_in "$main" $FIELD_X $FIELD_Y
field_ringed() {
  gui_crop "$main" $((FIELD_X - 70)) $((FIELD_Y - 22)) 140 44 "$OUT/field.png"
  gui_outline_whole "$OUT/field.png" "$FOCUS" 120 24
}
gui_retry 30 0.1 field_ringed || gui_fail "the focused disc field shows no whole focus outline"

gui_close_and_wait "$main"
echo "focus_ring: passed"
