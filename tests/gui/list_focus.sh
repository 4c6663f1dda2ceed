#!/usr/bin/env bash
# The file chooser's list of files shows the keyboard focus: a click on one
# of its rows gives the list the focus and an outline in the focus colour
# round it; a click in the path box above it takes the focus away, and the
# outline with it; Tab reaches the list and leaves it the same way. The
# chooser is the one Step 1's "Load Files" opens.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/guilib.sh"
gui_begin "$@"

AUDIO="$OUT/audio"
mkdir -p "$AUDIO"
for n in 1 2 3; do
  sox -n -r 44100 -b 16 -c 2 "$AUDIO/0$n Song $n.wav" synth 1 sine $((200 * n)) gain -9 \
    || gui_fail "sox could not make file $n"
done
FOCUS='#4682B4'   # the focus colour (steel blue)

# Pixels of the focus colour in a part of an image.
focus_pixels() {  # image geometry
  convert "$1" -crop "$2" +repage -fill black +opaque "$FOCUS" -fill white -opaque "$FOCUS" \
    -format '%[fx:int(mean*w*h+0.5)]' info:
}

gui_start_web_service u p r ok 200
gui_write_settings "webServiceBase=http://127.0.0.1:$WEB_PORT/zqmutilities/ZQMService.asmx/" \
  "preroll=10" "indexoffset=10" "defaultpause=150" "timedisplay=1"
gui_launch "$PROGRAM" "$AUDIO"
main=$(gui_through_start "Individual Files")

gui_step1_until_files "$main" "C-7" "P-9"
chooser=$(gui_wait_window "^Open one or more files...$")
gui_wait_ready "$chooser"
gui_assert_size "$chooser" 600 500

# The list of files lies at (9, 75), 582 x 348, under the path box. Its
# outline, two pixels deep, is counted in strips along its left, right and
# bottom edges that reach a few pixels either side of the edge (the path
# box above draws its own focus ring), in a picture of the list and two
# pixels round it.
LIST_X=9; LIST_Y=75; LIST_W=582; LIST_H=348
edges() {  # name
  gui_crop "$chooser" $((LIST_X - 2)) $((LIST_Y - 2)) $((LIST_W + 4)) $((LIST_H + 4)) "$OUT/$1.png"
  LEFT=$(focus_pixels "$OUT/$1.png" 7x$((LIST_H - 10))+0+7)
  RIGHT=$(focus_pixels "$OUT/$1.png" 7x$((LIST_H - 10))+$((LIST_W - 3))+7)
  BOTTOM=$(focus_pixels "$OUT/$1.png" $((LIST_W - 10))x7+7+$((LIST_H - 3)))
}
# Two pixels of the focus colour down each side and across the bottom, and
# nothing more of it in the strips; none of it once the focus has gone.
outlined() {
  edges "$1"
  [ "$LEFT" = $(( (LIST_H - 10) * 2 )) ] && [ "$RIGHT" = $(( (LIST_H - 10) * 2 )) ] \
    && [ "$BOTTOM" = $(( (LIST_W - 10) * 2 )) ]
}
not_outlined() {
  edges "$1"
  [ "$LEFT" = 0 ] && [ "$RIGHT" = 0 ] && [ "$BOTTOM" = 0 ]
}

# As the chooser opens, the list shows no focus.
not_outlined opened || gui_fail "the list shows the focus as the chooser opens ($LEFT, $RIGHT, $BOTTOM)"

# The folder of the test's files goes into the path box; the list shows
# them once it has been read.
picture=$(gui_picture "$chooser" $LIST_X $LIST_Y $LIST_W $LIST_H)
gui_click_in "$chooser" 266 61
xdotool key ctrl+a
gui_type "$AUDIO"
xdotool key Return
gui_wait_changed "$picture" 10 "$chooser" $LIST_X $LIST_Y $LIST_W $LIST_H
gui_wait_still "$chooser" $LIST_X $LIST_Y $LIST_W $LIST_H
not_outlined typed || gui_fail "the list shows the focus while the path box has it ($LEFT, $RIGHT, $BOTTOM)"

# A click on the first row: the list holds the focus and is outlined.
gui_click_in "$chooser" 94 93
gui_retry 50 0.1 outlined clicked \
  || gui_fail "the list that holds the focus shows no outline ($LEFT, $RIGHT, $BOTTOM)"
gui_screenshot "$OUT/01-list-focused.png"

# The path box takes the focus back: the outline goes.
gui_click_in "$chooser" 266 61
gui_retry 50 0.1 not_outlined left \
  || gui_fail "the outline stayed after the focus left the list ($LEFT, $RIGHT, $BOTTOM)"
gui_screenshot "$OUT/02-focus-left.png"

# With Tab from the path box: the "up" button, then the list, outlined;
# one more Tab goes on to the file box and the outline goes.
tab() {
  local picture
  picture=$(gui_picture "$chooser")
  xdotool key Tab
  gui_wait_changed "$picture" 10 "$chooser"
}
tab
gui_wait_still "$chooser"
not_outlined to-button || gui_fail "the list shows the focus while the \"up\" button has it ($LEFT, $RIGHT, $BOTTOM)"
tab
gui_retry 50 0.1 outlined to-list || gui_fail "Tab reached the list but it shows no outline ($LEFT, $RIGHT, $BOTTOM)"
gui_screenshot "$OUT/03-list-reached-by-tab.png"
tab
gui_retry 50 0.1 not_outlined past-list \
  || gui_fail "the outline stayed after Tab moved the focus on ($LEFT, $RIGHT, $BOTTOM)"

gui_click_until_gone "$chooser" 458 477   # Cancel
gui_wait_ready "$main"
gui_close_and_wait "$main"
echo "list_focus: passed"
