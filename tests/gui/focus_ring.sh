#!/usr/bin/env bash
# The keyboard focus shows where it is: Tab in the "Master Type" question
# reaches its buttons one after the other, the focused one ringed in the
# focus colour, and Return answers with it; a clicked disc field shows the
# same colour round it.
set -euo pipefail
PROGRAM="$1"
ARTIFACTS="$2"
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$HERE/guilib.sh"

OUT="$ARTIFACTS/focus_ring"
gui_start "$PROGRAM" "$OUT"
FOCUS='#4682B4'   # the focus colour (steel blue)

# Pixels of the focus colour in an image.
focus_pixels() {  # image
  convert "$1" -fill black +opaque "$FOCUS" -fill white -opaque "$FOCUS" -format '%[fx:int(mean*w*h+0.5)]' info:
}

splash=$(gui_wait_window "^Zelvo Plindor$" 489 340)
gui_click_until_gone "$splash" 244 305
question=$(gui_wait_window "^Master Type$")
eval "$(xdotool getwindowgeometry --shell "$question")"
QW=$WIDTH; QH=$HEIGHT
# The strip along the box's bottom, cut between its two buttons (the first
# ends before 44 % of the width, the second starts after 45 %).
halves() {  # name
  gui_crop "$question" 0 $((QH - 48)) $((QW * 44 / 100)) 40 "$OUT/$1-left.png"
  gui_crop "$question" $((QW * 45 / 100)) $((QH - 48)) $((QW - QW * 45 / 100)) 40 "$OUT/$1-right.png"
  LEFT=$(focus_pixels "$OUT/$1-left.png")
  RIGHT=$(focus_pixels "$OUT/$1-right.png")
}
sleep 0.5
halves opened
[ "$LEFT" -lt 20 ] && [ "$RIGHT" -lt 20 ] || gui_fail "a button shows the focus as the box opens ($LEFT, $RIGHT)"

xdotool windowactivate "$question" 2>/dev/null || true
sleep 0.2
xdotool key Tab
first_ringed() { halves tab1; [ "$LEFT" -gt 150 ] && [ "$RIGHT" -lt 20 ]; }
gui_retry 30 0.1 first_ringed || gui_fail "Tab showed no focus on \"Audio CD (Physical Disc)\" ($LEFT, $RIGHT)"
xdotool key Tab
second_ringed() { halves tab2; [ "$RIGHT" -gt 150 ] && [ "$LEFT" -lt 20 ]; }
gui_retry 30 0.1 second_ringed || gui_fail "a second Tab did not move the focus to the next button ($LEFT, $RIGHT)"
gui_screenshot "$OUT/01-second-button.png"
gui_key_until_gone "$question" Return
main=$(gui_wait_window "^Zelvo Plindor$" 921 610)
sleep 0.5

# A clicked disc field ("Album Title", 120 x 24) is ringed in the focus colour.
FIELD_X=831; FIELD_Y=281
gui_click_in "$main" $FIELD_X $FIELD_Y
field_ringed() {
  gui_crop "$main" $((FIELD_X - 70)) $((FIELD_Y - 22)) 140 44 "$OUT/field.png"
  [ "$(focus_pixels "$OUT/field.png")" -ge 500 ]
}
gui_retry 30 0.1 field_ringed || gui_fail "the focused disc field shows no focus outline"

gui_close_and_wait "$main"
echo "focus_ring: passed"
