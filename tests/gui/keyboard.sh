#!/usr/bin/env bash
# The keyboard where a person puts it: Return leaves the start-up panel;
# Return does not answer the "Master Type" question; "Client Information"
# opens with the typing going into "Customer ID#"; a clicked step button does
# not keep the focus, so a stray Return runs nothing; a box closed as the
# next one opens leaves no picture of itself behind; the spacing box takes
# a typed value.
set -euo pipefail
PROGRAM="$1"
ARTIFACTS="$2"
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
SERVERS="$HERE/../servers"
source "$HERE/guilib.sh"

OUT="$ARTIFACTS/keyboard"
gui_prepare "$OUT"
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

gui_launch "$PROGRAM"
splash=$(gui_wait_window "^Zelvo Plindor$" 489 340)
gui_key_until_gone "$splash" Return

question=$(gui_wait_window "^Master Type$")
sleep 0.3
xdotool windowactivate "$question" 2>/dev/null || true
sleep 0.2
xdotool key Return
sleep 1
gui_is_visible "$question" || gui_fail "Return answered the \"Master Type\" question"
gui_click_button "$question" "Individual Files"
main=$(gui_wait_window "^Zelvo Plindor$" 921 610)
sleep 0.5

STEP_X=831; STEP1_Y=42
client=$(gui_click_until_window "$main" $STEP_X $STEP1_Y "^Client Information$")
sleep 0.5
gui_screenshot "$OUT/client.png"
# Typed straight away, without a click into the field.
gui_type "c7x"
xdotool key Tab
gui_type "q12"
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
# box shows none of its light grey.
sleep 1
eval "$(xdotool getwindowgeometry --shell "$spacing")"
if [ "$X" -gt $((IMP_X + 8)) ]; then
  import -window root -crop "$((X - IMP_X - 4))x$((IMP_H - 20))+$((IMP_X + 2))+$((IMP_Y + 10))" +repage "$OUT/closed-box-strip.png"
  grey=$(convert "$OUT/closed-box-strip.png" -fill black +opaque "#EDEDED" -fill white -opaque "#EDEDED" \
           -colorspace gray -format '%[fx:int(mean*w*h)]' info:)
  if [ "$grey" -gt 20 ]; then
    gui_screenshot "$OUT/closed-box-stays.png"
    gui_fail "the closed \"Important!\" box stays on the screen ($grey of its pixels)"
  fi
fi
# The spacing box opens with the typing in its value box: a digit replaces
# the value, and Return confirms it without closing the box (the - button,
# first in the box, holds no focus that would take the Return as a click).
sleep 0.5
xdotool windowactivate "$spacing" 2>/dev/null || true
sleep 0.3
gui_type "3"
xdotool key Return
sleep 0.5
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
# opens nothing.
sleep 0.5
xdotool windowactivate "$main" 2>/dev/null || true
sleep 0.3
xdotool key Return
sleep 1.5
for name in "^Important!$" "^Client Information$" "^Track spacing$"; do
  if xdotool search --all --onlyvisible --pid "$GUI_PID" --name "$name" >/dev/null 2>&1; then
    gui_screenshot "$OUT/stray-return.png"
    gui_fail "Return in the main window ran the clicked step again"
  fi
done

gui_close_and_wait "$main"
echo "keyboard: passed"
