#!/usr/bin/env bash
# The red outline of a disc field that breaks a text rule is drawn whole
# while typing (on all four sides) and goes as soon as the text is right.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/guilib.sh"
gui_begin "$@"

gui_launch "$PROGRAM"
main=$(gui_through_start "Individual Files")

# The "Album Title" field (120 x 24) as the pointer reaches it, and an area
# around it that takes its outline whole.
FIELD_X=831; FIELD_Y=281
AREA_X=$((FIELD_X - 70)); AREA_Y=$((FIELD_Y - 22)); AREA_W=140; AREA_H=44
FOCUS='#4682B4'; RED='#FF0000'

# Where the pixels of a colour lie in an image: white on black.
colour_mask() {  # image colour mask
  convert "$1" -fill black +opaque "$2" -fill white -opaque "$2" "$3"
}
area() {  # name
  gui_crop "$main" $AREA_X $AREA_Y $AREA_W $AREA_H "$OUT/$1-area.png"
}

# Clicked, the field takes the keyboard and shows the focus outline all round:
# the outline every later state is measured against.
gui_click_in "$main" $FIELD_X $FIELD_Y
focused() { area focused; gui_outline_whole "$OUT/focused-area.png" "$FOCUS" 120 24; }
gui_retry 50 0.1 focused || gui_fail "the clicked field shows no whole focus outline"
colour_mask "$OUT/focused-area.png" "$FOCUS" "$OUT/outline.png"

# Five characters keep to the rule: once the program has worked through the
# keys (the About box, asked for after them, has come and gone) the field
# shows no red.
gui_type "Album"
gui_sync "$main"
area valid
red=$(gui_colour_pixels "$OUT/valid-area.png" "$RED")
[ "$red" = 0 ] || gui_fail "valid: the field shows $red red pixels for a text within the rule"

# A 161st character breaks the rule: the outline turns red all round, in
# place of the focus outline and pixel for pixel where it was. (The About box
# took the keyboard: the field is clicked again, which keeps its text.)
gui_click_in "$main" $FIELD_X $FIELD_Y
xdotool type --delay 5 -- "$(printf 'a%.0s' $(seq 1 156))"
red_outline() {
  area invalid
  colour_mask "$OUT/invalid-area.png" "$RED" "$OUT/invalid-red.png"
  [ "$(gui_pixels_differing "$OUT/invalid-red.png" "$OUT/outline.png")" = 0 ]
}
gui_retry 50 0.1 red_outline \
  || gui_fail "invalid: the red pixels are not the whole outline ($(gui_colour_pixels "$OUT/invalid-area.png" "$RED") red)"

# Corrected: the outline is the focus outline again, and no red is left.
xdotool key BackSpace
corrected() {
  area corrected
  colour_mask "$OUT/corrected-area.png" "$FOCUS" "$OUT/corrected-focus.png"
  [ "$(gui_colour_pixels "$OUT/corrected-area.png" "$RED")" = 0 ] \
    && [ "$(gui_pixels_differing "$OUT/corrected-focus.png" "$OUT/outline.png")" = 0 ]
}
gui_retry 50 0.1 corrected \
  || gui_fail "corrected: the field shows $(gui_colour_pixels "$OUT/corrected-area.png" "$RED") red pixels, not the focus outline"
gui_screenshot "$OUT/corrected.png"

gui_close_and_wait "$main"
echo "fields: passed"
