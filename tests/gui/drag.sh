#!/usr/bin/env bash
# Dragging a row of the track table: while the button is held, the row's
# picture follows the pointer from where it was grabbed, whole and in its
# place relative to the pointer; dropping it lower down moves the track.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/guilib.sh"
gui_begin "$@"

AUDIO="$OUT/audio"
mkdir -p "$AUDIO"
for n in 1 2 3; do
  sox -n -r 44100 -b 16 -c 2 "$AUDIO/0$n Song $n.wav" synth $((n + 2)) sine $((200 * n)) gain -9 \
    || gui_fail "sox could not make file $n"
done
gui_start_web_service u p r ok 200
gui_write_settings "webServiceBase=http://127.0.0.1:$WEB_PORT/zqmutilities/ZQMService.asmx/" \
  "preroll=10" "indexoffset=10" "defaultpause=150" "timedisplay=1"

gui_launch "$PROGRAM" "$AUDIO"
main=$(gui_through_start "Individual Files")

# The table's rows are 22 pixels high from y = 33 of the window; the second
# row is track 1's audio. The File Name cell is grabbed and carried down
# three rows; the table area is compared before and during the drag.
TABLE_X=0; TABLE_Y=30; TABLE_W=660; TABLE_H=300
GRAB_X=160; GRAB_Y=66; DROP_Y=132
empty=$(gui_picture "$main" $TABLE_X $TABLE_Y $TABLE_W $TABLE_H)
gui_step1_load_folder "$main" "$AUDIO" "C-7" "P-9"
# The rows have arrived and are drawn before the table's picture is taken.
gui_wait_changed "$empty" 10 "$main" $TABLE_X $TABLE_Y $TABLE_W $TABLE_H
gui_wait_still "$main" $TABLE_X $TABLE_Y $TABLE_W $TABLE_H
gui_screenshot "$OUT/01-loaded.png"
gui_crop "$main" $TABLE_X $TABLE_Y $TABLE_W $TABLE_H "$OUT/table-before.png"
loaded=$(gui_picture "$main" $TABLE_X $TABLE_Y $TABLE_W $TABLE_H)
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove $((X + GRAB_X)) $((Y + GRAB_Y))
xdotool mousedown 1
for dy in 4 8 16 24 32 44 56 $((DROP_Y - GRAB_Y)); do
  xdotool mousemove $((X + GRAB_X)) $((Y + GRAB_Y + dy))
done

# Runs of the selection's blue down one pixel column (blue well above red;
# the table's own lavender and greys are not), gaps of 3 pixels or less
# (the row lines) joined: "top length" per line.
blue_runs() {  # image x
  convert "$1" -crop "1x$TABLE_H+$2+0" +repage txt:- | awk -F'[ ,:()]+' 'NR > 1 {
      y = $2; r = $3; b = $5
      if (b - r > 55) { if (top < 0 || y > last + 4) { if (top >= 0) print top, last - top + 1; top = y } last = y }
    } BEGIN { top = -1 } END { if (top >= 0) print top, last - top + 1 }'
}
# The leftmost and rightmost blue pixel of one line of the image.
blue_span() {  # image y
  convert "$1" -crop "${TABLE_W}x1+0+$2" +repage txt:- | awk -F'[ ,:()]+' 'NR > 1 {
      x = $1; r = $3; b = $5
      if (b - r > 55) { if (first < 0) first = x; last = x }
    } BEGIN { first = -1 } END { print first, last }'
}

# The grabbed track (its pause row and its audio row) stays selected where
# it was; its picture, both rows, lies as far below as the pointer moved.
# The moves are handled in order, and the picture is drawn where the last
# one left it: the table is taken again until it shows that (a picture on
# its way down fails the distance), up to 10 s.
picture_follows() {
  gui_crop "$main" $TABLE_X $TABLE_Y $TABLE_W $TABLE_H "$OUT/table-dragging.png"
  runs=$(blue_runs "$OUT/table-dragging.png" 600)
  if [ "$(echo "$runs" | wc -l)" != 2 ]; then
    wrong="expected the selected track and its picture, found blue runs: $(echo $runs)"; return 1
  fi
  read -r top1 len1 <<<"$(echo "$runs" | sed -n 1p)"
  read -r top2 len2 <<<"$(echo "$runs" | sed -n 2p)"
  moved=$((top2 - top1)); want=$((DROP_Y - GRAB_Y))
  if ! { [ "${moved#-}" -ge 0 ] && [ $((moved - want)) -le 2 ] && [ $((want - moved)) -le 2 ]; }; then
    wrong="the picture is $moved pixels below the track; the pointer moved $want"; return 1
  fi
  if ! { [ $((len2 - len1)) -le 2 ] && [ $((len1 - len2)) -le 2 ]; }; then
    wrong="the picture is $len2 pixels high; the track's rows are $len1"; return 1
  fi
  read -r left right <<<"$(blue_span "$OUT/table-dragging.png" $((top2 + len2 - 8)))"
  if ! { [ "$left" -ge 0 ] && [ "$left" -le 4 ] && [ "$right" -ge $((TABLE_W - 6)) ]; }; then
    wrong="the picture spans x $left to $right, not the whole row (0 to $((TABLE_W - 1)))"; return 1
  fi
}
wrong="the table did not change when the row was dragged"
gui_wait_changed "$loaded" 10 "$main" $TABLE_X $TABLE_Y $TABLE_W $TABLE_H
gui_retry 100 0.1 picture_follows || { xdotool mouseup 1; gui_fail "$wrong"; }
echo "blue runs: $(echo $runs)"
gui_screenshot "$OUT/02-dragging.png"
dragging=$(gui_picture "$main" $TABLE_X $TABLE_Y $TABLE_W $TABLE_H)
xdotool mouseup 1

# Dropped below the third track: track 2's file now comes first, its name
# drawn exactly as it was in its own row before. The table shows the drop
# once its picture has changed from the drag's and holds still.
convert "$OUT/table-before.png" -crop 100x20+112+71 +repage "$OUT/name-track2-before.png"
track2_comes_first() {
  gui_crop "$main" $TABLE_X $TABLE_Y $TABLE_W $TABLE_H "$OUT/table-dropped.png"
  convert "$OUT/table-dropped.png" -crop 100x20+112+27 +repage "$OUT/name-row2-dropped.png"
  [ "$(gui_pixels_differing "$OUT/name-track2-before.png" "$OUT/name-row2-dropped.png")" = 0 ]
}
gui_wait_changed "$dragging" 10 "$main" $TABLE_X $TABLE_Y $TABLE_W $TABLE_H
gui_wait_still "$main" $TABLE_X $TABLE_Y $TABLE_W $TABLE_H
gui_retry 50 0.1 track2_comes_first || gui_fail "the dropped track did not move: the first file is not track 2's"
gui_screenshot "$OUT/03-dropped.png"
echo "drag: passed"
