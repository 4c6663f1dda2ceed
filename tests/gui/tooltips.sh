#!/usr/bin/env bash
# A tooltip never covers a menu: the tip of a table cell, showing when the
# right button opens the track menu on it, goes as the menu opens, so
# "Delete Track" is not hidden under it.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/guilib.sh"
gui_begin "$@"

AUDIO="$OUT/audio"
mkdir -p "$AUDIO"
for n in 1 2; do
  sox -n -r 44100 -b 16 -c 2 "$AUDIO/0$n Song $n.wav" synth $((n + 2)) sine $((200 * n)) gain -9 \
    || gui_fail "sox could not make file $n"
done
gui_start_web_service u p r ok 200
gui_write_settings "webServiceBase=http://127.0.0.1:$WEB_PORT/zqmutilities/ZQMService.asmx/" \
  "preroll=10" "indexoffset=10" "defaultpause=150" "timedisplay=1"

gui_launch "$PROGRAM" "$AUDIO"
main=$(gui_through_start "Individual Files")
gui_step1_load_folder "$main" "$AUDIO" "C-7" "P-9"

# The track-number cell of track 1's audio row (a read-only cell with the
# tip "Rightclick (or Ctrl click) for menu"), and the table area around it
# where the tip and the menu show.
CELL_X=20; CELL_Y=66
AREA_X=0; AREA_Y=40; AREA_W=460; AREA_H=120
# Places in the area, right of and below the cell, that the table draws grey
# and the open menu white: its top left, its right-hand side, its bottom left.
MENU_SPOTS="5,42 160,60 5,76"
# The area as it shows now, kept as $OUT/area.png.
crop_area() {
  gui_crop "$main" $AREA_X $AREA_Y $AREA_W $AREA_H "$OUT/area.png"
}
# Pixels of the tooltip's background (#EEEEBB) in an image.
tip_pixels() {  # image
  convert "$1" -fill black +opaque '#EEEEBB' -fill white -opaque '#EEEEBB' -format '%[fx:int(mean*w*h+0.5)]' info:
}
tip_shows() {
  crop_area
  [ "$(tip_pixels "$OUT/area.png")" != 0 ]
}
menu_shows() {
  local spot
  crop_area
  for spot in $MENU_SPOTS; do
    [ "$(convert "$OUT/area.png" -format "%[hex:p{$spot}]" info:)" = FFFFFF ] || return 1
  done
}

# Before the pointer comes: nothing in the area has the tooltip's colour and
# the menu's places are not white, so either showing later is the tip or the
# menu and nothing else.
gui_park_pointer
gui_wait_still "$main" $AREA_X $AREA_Y $AREA_W $AREA_H
crop_area
cp "$OUT/area.png" "$OUT/00-area.png"
[ "$(tip_pixels "$OUT/00-area.png")" = 0 ] || gui_fail "the table shows the tooltip's colour before any tip"
if menu_shows; then gui_fail "the table is white where the menu is to show"; fi

eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove $((X + CELL_X)) $((Y + CELL_Y))
gui_retry 50 0.1 tip_shows || gui_fail "the cell's tooltip did not show"
gui_wait_still "$main" $AREA_X $AREA_Y $AREA_W $AREA_H   # the tip drawn whole
crop_area
cp "$OUT/area.png" "$OUT/01-tip.png"
if menu_shows; then gui_fail "the menu's places are white before the menu opened"; fi

xdotool click 3
# The menu is open once its places show white; the tip, had it stayed, would
# still be there once the area holds still.
gui_retry 50 0.1 menu_shows || gui_fail "the track menu did not open"
gui_wait_still "$main" $AREA_X $AREA_Y $AREA_W $AREA_H
crop_area
cp "$OUT/area.png" "$OUT/02-menu.png"
gui_screenshot "$OUT/02-menu-screen.png"
menu_shows || gui_fail "the track menu closed again by itself"
tip=$(tip_pixels "$OUT/02-menu.png")
[ "$tip" = 0 ] || gui_fail "the tooltip stays over the open menu ($tip of its pixels)"
xdotool key Escape
echo "tooltips: passed"
