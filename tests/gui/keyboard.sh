#!/usr/bin/env bash
# The keyboard where a person puts it: Return leaves the start-up panel;
# Return does not answer the "Master Type" question; "Client Information"
# opens with the typing going into "Customer ID#"; a clicked step button does
# not keep the focus, so a stray Return runs nothing; a box closed as the
# next one opens leaves no picture of itself behind; the spacing box takes
# a typed value.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/guilib.sh"
gui_begin "$@"

python3 - "$OUT/reply.json" <<'PY'
import json, sys
inner = ("<ProjectInfo><CustomerID>C7X</CustomerID><ProjectID>Q12</ProjectID>"
         "<FTPServer>127.0.0.1</FTPServer><FTPUser>u</FTPUser><FTPPassword>p</FTPPassword>"
         "<RemoteDir>r</RemoteDir><isMultiDisc>false</isMultiDisc><Success>ok</Success></ProjectInfo>")
json.dump({"inner": inner}, open(sys.argv[1], "w"))
PY
gui_start_server web "$SERVERS/web_service.py" --reply "$OUT/reply.json" --log "$OUT/web.log" --lifetime 120
touch "$OUT/web.log"
gui_write_settings "webServiceBase=http://127.0.0.1:$SERVER_PORT/zqmutilities/ZQMService.asmx/" \
  "transferTimeScale=0.2" "preroll=10" "indexoffset=10" "defaultpause=150" "timedisplay=1"

# Whether a field or button of a box shows a whole focus outline (the area
# round it and the outline's size given): it holds the keyboard.
ringed() {  # window x y width height outline-width outline-height name
  gui_crop "$1" "$2" "$3" "$4" "$5" "$OUT/$8.png"
  gui_outline_whole "$OUT/$8.png" '#4682B4' "$6" "$7"
}

gui_launch "$PROGRAM"
splash=$(gui_wait_window "^Zelvo Plindor$" 489 340)
gui_key_until_gone "$splash" Return

question=$(gui_wait_window "^Master Type$")
gui_wait_ready "$question"
# Return, then Tab: once Tab has rung the first button, the Return before it
# has been handled, and the question must still be there.
eval "$(xdotool getwindowgeometry --shell "$question")"
QW=$WIDTH; QH=$HEIGHT
xdotool key Return Tab
first_ringed() { ringed "$question" 0 $((QH - 48)) $((QW * 44 / 100)) 40 172 28 question-left; }
if ! gui_retry 50 0.1 first_ringed; then
  gui_is_visible "$question" || gui_fail "Return answered the \"Master Type\" question"
  gui_fail "Tab after Return did not reach the first button of the \"Master Type\" question"
fi
gui_is_visible "$question" || gui_fail "Return answered the \"Master Type\" question"
gui_click_button "$question" "Individual Files"
main=$(gui_wait_window "^Zelvo Plindor$" 921 610)
gui_wait_ready "$main"

STEP_X=831; STEP1_Y=42
client=$(gui_click_until_window "$main" $STEP_X $STEP1_Y "^Client Information$")
# The box takes input once it is the active window and "Customer ID#" (its
# outline 350 x 22) holds the keyboard; its blinking caret keeps the box's
# picture from ever settling.
gui_activate "$client" || gui_fail "the \"Client Information\" box closed by itself"
gui_retry 50 0.1 ringed "$client" 30 115 380 50 350 22 client-first \
  || gui_fail "\"Client Information\" opened without the focus in \"Customer ID#\""
gui_screenshot "$OUT/client.png"
# Typed straight away, without a click into the field; the screenshot once
# Tab has moved the focus on to "Quotation/Sales ID#".
gui_type "c7x"
xdotool key Tab
gui_type "q12"
gui_retry 50 0.1 ringed "$client" 30 165 380 50 350 22 client-second \
  || gui_fail "Tab did not move the focus to \"Quotation/Sales ID#\""
gui_screenshot "$OUT/client-typed.png"
gui_key_until_gone "$client" Return
important=$(gui_wait_window_unless "^Important!$" '^(Error!|Warning!|Canceled!)$' 30)
grep -q 'VerifyUser?customerID=C7X&projectID=Q12 ' "$OUT/web.log" \
  || gui_fail "the typed identifiers did not reach the fields: $(cat "$OUT/web.log")"
eval "$(xdotool getwindowgeometry --shell "$important")"
IMP_X=$X; IMP_Y=$Y; IMP_H=$HEIGHT
gui_key_until_gone "$important" Return
spacing=$(gui_wait_window "^Track spacing$")
# The box closed just before is gone from the screen at once, though the
# next one opened straight after it: the strip it covered left of the new
# box shows none of its light grey within a second of the new box taking
# input (active, its message drawn and still; the value box below it holds
# the keyboard and blinks). Left stale, the strip keeps the grey until some
# later event.
gui_activate "$spacing" || gui_fail "the \"Track spacing\" box closed by itself"
gui_wait_still "$spacing" 0 0 429 150
eval "$(xdotool getwindowgeometry --shell "$spacing")"
if [ "$X" -gt $((IMP_X + 8)) ]; then
  strip="$((X - IMP_X - 4))x$((IMP_H - 20))+$((IMP_X + 2))+$((IMP_Y + 10))"
  no_grey() {
    import -window root -crop "$strip" +repage "$OUT/closed-box-strip.png"
    grey=$(gui_colour_pixels "$OUT/closed-box-strip.png" "#EDEDED")
    [ "$grey" = 0 ]
  }
  if ! gui_retry 10 0.1 no_grey; then
    gui_screenshot "$OUT/closed-box-stays.png"
    gui_fail "the closed \"Important!\" box stays on the screen ($grey of its pixels)"
  fi
fi
# The spacing box opens with the typing in its value box: a digit replaces
# the value, and Return confirms it without closing the box (the - button,
# first in the box, holds no focus that would take the Return as a click).
# Tab after the Return rings "Ok" (45 x 28): then the Return has been handled.
gui_type "3"
xdotool key Return Tab
ok_ringed() { ringed "$spacing" 135 193 70 44 45 28 spacing-ok; }
if ! gui_retry 50 0.1 ok_ringed; then
  gui_is_visible "$spacing" || gui_fail "Return closed the \"Track spacing\" box"
  gui_fail "Tab after Return did not reach \"Ok\" in the \"Track spacing\" box"
fi
gui_is_visible "$spacing" || gui_fail "Return closed the \"Track spacing\" box"
gui_screenshot "$OUT/spacing-typed.png"
gui_click_button "$spacing" "Ok"
chooser=$(gui_wait_window "^Open one or more files...$")
# (The settings are written three seconds after a change.)
settings="$GUI_HOME/.config/Zelvo_Plindor/Zelvo_Plindor.settings"
gui_retry 60 0.1 grep -q 'name="defaultpause" val="225"' "$settings" \
  || gui_fail "the typed spacing of 3 s was not taken: $(grep defaultpause "$settings")"
gui_key_until_gone "$chooser" Escape

# The step button clicked last has no focus: Return in the main window
# opens nothing. The Return has been handled once the About box, asked for
# after it, has come and gone; a box of the step would have come first and
# kept the About box from opening.
stray_box() {
  local name
  for name in "^Important!$" "^Client Information$" "^Track spacing$"; do
    if xdotool search --all --onlyvisible --pid "$GUI_PID" --name "$name" >/dev/null 2>&1; then
      gui_screenshot "$OUT/stray-return.png"
      gui_fail "Return in the main window ran the clicked step again"
    fi
  done
}
gui_activate "$main" || gui_fail "the main window has gone"
xdotool key Return
( gui_fail() { echo "$*" >&2; exit 1; }; gui_sync "$main" ) || { stray_box; gui_fail "the program did not answer after Return"; }
stray_box

gui_close_and_wait "$main"
echo "keyboard: passed"
