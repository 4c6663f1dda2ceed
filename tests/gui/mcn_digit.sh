#!/usr/bin/env bash
# A wrong MCN check digit is mended from the keyboard: a copied disc's MCN
# ends in a wrong digit; Step 3 asks "Invalid MCN checksum digit found at
# position 13!", and after "No" the MCN field holds the keyboard focus with
# the wrong digit selected, so typing the right one replaces it. Return
# commits it, and the next Step 3 goes through to the upload without the
# question.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/guilib.sh"
gui_begin "$@"

DRIVE="$OUT/reader"
FTP_ROOT="$OUT/ftp-root"
mkdir -p "$FTP_ROOT"
step() { echo "mcn_digit: $*"; }

# 4006381333931 is right; the disc's MCN ends in 2.
cat >"$OUT/disc.json" <<'JSON'
{"mcn": "4006381333932", "title": "Copied Album", "performer": "The Band",
 "tracks": [{"length": 600, "isrc": "USABC2400001", "title": "First Song", "performer": "Ann"},
            {"length": 450, "isrc": "USABC2400002", "title": "Second Song", "performer": "Bob"}]}
JSON
python3 "$HERE/../support/make_disc.py" "$DRIVE" "$OUT/disc.json" || gui_fail "the disc could not be made"

gui_start_server ftp "$SERVERS/ftp_server.py" --root "$FTP_ROOT" --user copier \
  --password secret-7 --log "$OUT/ftp.log" --lifetime 150
FTP_PORT="$SERVER_PORT"
gui_start_web_service copier secret-7 proj-cd Received 150
gui_write_settings \
  "webServiceBase=http://127.0.0.1:$WEB_PORT/zqmutilities/ZQMService.asmx/" \
  "ftpPort=$FTP_PORT" "transferTimeScale=0.2" "virtualDrives=$DRIVE" "realDrives=0"

gui_launch "$PROGRAM" "$OUT"
main=$(gui_through_start "Audio CD")
STEP_X=831; STEP1_Y=42; STEP3_Y=142
BAD='^(Error!|Warning!|Canceled!|Ready!|Error)$'

step "Step 1: copying the disc"
client=$(gui_click_until_window "$main" $STEP_X $STEP1_Y "^Client Information$")
dialog=""
# A click that reached the box before it took input leaves a field empty:
# the box says so and opens again, and the identifiers are typed again.
for _ in 1 2 3; do
  # Ready once it is the active window and its title and icon are drawn and
  # still (the field with the keyboard blinks below them).
  gui_activate "$client" || gui_fail "the \"Client Information\" box closed by itself"
  gui_wait_still "$client" 0 0 437 110
  gui_click_in "$client" 218 140
  gui_type "c-7"
  gui_click_in "$client" 218 189
  gui_type "p-9"
  gui_key_until_gone "$client" Return
  for _ in $(seq 1 300); do
    dialog=$(xdotool search --all --onlyvisible --pid "$GUI_PID" --name '^Copy CD$' 2>/dev/null | head -n 1)
    [ -n "$dialog" ] && break
    empty=$(xdotool search --all --onlyvisible --pid "$GUI_PID" --name '^Error!$' 2>/dev/null | head -n 1)
    [ -n "$empty" ] && break
    sleep 0.1
  done
  [ -n "$dialog" ] && break
  [ -n "$empty" ] || gui_fail "Step 1 opened no \"Copy CD\" dialog"
  gui_key_until_gone "$empty" Return
  client=$(gui_wait_window "^Client Information$")
done
[ -n "$dialog" ] || gui_fail "the identifiers did not reach the \"Client Information\" box"
gui_wait_ready "$dialog"
# Start, until the dialog shows the copy running (or has closed already).
for _ in 1 2 3 4 5; do
  idle=$(gui_picture "$dialog")
  gui_client_click "$dialog" 99 248   # Start
  gui_until_changed "$idle" 2 "$dialog" && break
done
gui_wait_gone "$dialog" 60

# A visible box of the program with no title (the validation's questions).
untitled_box() {
  local id
  for id in $(xdotool search --all --onlyvisible --pid "$GUI_PID" --name '^$' 2>/dev/null); do
    [ "$id" = "$main" ] && continue
    eval "$(xdotool getwindowgeometry --shell "$id")"
    [ "$WIDTH" -gt 100 ] && [ "$HEIGHT" -gt 60 ] && { echo "$id"; return 0; }
  done
  return 1
}
step3_until() {  # what to wait for after the confirmation: "question" or "success"
  local confirm id
  confirm=$(gui_click_until_window "$main" $STEP_X $STEP3_Y "^Please read before uploading!$")
  gui_key_until_gone "$confirm" Return
  for _ in $(seq 1 300); do
    if id=$(untitled_box); then
      [ "$1" = question ] && { echo "$id"; return 0; }
      gui_screenshot "$OUT/question-again.png"
      gui_fail "the MCN is still questioned after the typed check digit"
    fi
    if [ "$1" = success ] && id=$(xdotool search --all --onlyvisible --pid "$GUI_PID" --name '^Success!$' 2>/dev/null | head -n 1) \
        && [ -n "$id" ]; then
      echo "$id"; return 0
    fi
    for id in $(xdotool search --all --onlyvisible --pid "$GUI_PID" --name "$BAD" 2>/dev/null); do
      gui_screenshot "$OUT/bad-box.png"
      gui_fail "a box '$(xdotool getwindowname "$id")' appeared during Step 3"
    done
    sleep 0.1
  done
  gui_fail "Step 3 showed no ${1} box"
}

step "Step 3: the wrong check digit is questioned"
question=$(step3_until question)
gui_wait_still "$question"
gui_screenshot "$OUT/01-question.png"
gui_key_until_gone "$question" Escape   # No
step "typing the right digit"
gui_activate "$main" || gui_fail "the main window has gone"
# The MCN field (120 x 24) takes the focus: its outline turns the focus
# colour (steel blue) all round, 2 pixels wide.
MCN_X=831; MCN_Y=341
mcn_focused() {
  gui_crop "$main" $((MCN_X - 70)) $((MCN_Y - 22)) 140 44 "$OUT/mcn-field.png"
  gui_outline_whole "$OUT/mcn-field.png" '#4682B4' 120 24
}
gui_retry 50 0.1 mcn_focused || gui_fail "the MCN field did not take the keyboard focus after the question"
gui_type "1"
xdotool key Return
# The screenshot once the digit and the Return have been handled (the About
# box, asked for after them, has come and gone).
gui_sync "$main"
gui_screenshot "$OUT/02-typed.png"

step "Step 3 again: no question, the upload runs"
success=$(step3_until success)
gui_key_until_gone "$success" Escape
grep -q "4006381333931" "$FTP_ROOT/proj-cd/PQDESCR" \
  || gui_fail "the uploaded set does not carry the mended MCN 4006381333931"

gui_close_and_wait "$main"
echo "mcn_digit: passed"
