#!/usr/bin/env bash
# A tooltip never covers a menu: the tip of a table cell, showing when the
# right button opens the track menu on it, goes as the menu opens, so
# "Delete Track" is not hidden under it.
set -euo pipefail
PROGRAM="$1"
ARTIFACTS="$2"
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$HERE/guilib.sh"

OUT="$ARTIFACTS/tooltips"
gui_prepare "$OUT"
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
# Pixels of the tooltip's background (#EEEEBB) and of pure white in the area.
count_colour() {  # image colour
  convert "$1" -fill black +opaque "$2" -fill white -opaque "$2" -format '%[fx:int(mean*w*h+0.5)]' info:
}
tip_shows() {
  gui_crop "$main" $AREA_X $AREA_Y $AREA_W $AREA_H "$OUT/area.png"
  [ "$(count_colour "$OUT/area.png" '#EEEEBB')" -gt 300 ]
}

eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove $((X + CELL_X)) $((Y + CELL_Y))
gui_retry 50 0.1 tip_shows || gui_fail "the cell's tooltip did not show"
cp "$OUT/area.png" "$OUT/01-tip.png"
white_before=$(count_colour "$OUT/01-tip.png" '#FFFFFF')

xdotool click 3
# The menu is open once its white shows (a few thousand pixels more).
menu_shows() {
  gui_crop "$main" $AREA_X $AREA_Y $AREA_W $AREA_H "$OUT/area.png"
  [ "$(count_colour "$OUT/area.png" '#FFFFFF')" -gt $((white_before + 3000)) ]
}
gui_retry 50 0.1 menu_shows || gui_fail "the track menu did not open"
sleep 0.3
gui_crop "$main" $AREA_X $AREA_Y $AREA_W $AREA_H "$OUT/02-menu.png"
gui_screenshot "$OUT/02-menu-screen.png"
tip=$(count_colour "$OUT/02-menu.png" '#EEEEBB')
[ "$tip" -lt 20 ] || gui_fail "the tooltip stays over the open menu ($tip of its pixels)"
xdotool key Escape
echo "tooltips: passed"
