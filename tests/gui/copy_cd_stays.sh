#!/usr/bin/env bash
# The "Copy CD" window while a copy runs, and a project that outlives a copy
# dialog left without a copy, in the real program.
# 1. Escape and the window's close button at the start, in the middle and
#    near the end of the copy leave the window open and the copy going on; it
#    ends by itself and its rows arrive. The reader holds at each of those
#    points ("readHold": it reads no block from the one read.hold names
#    while the file names it) until the test lets it go on, so the copy can
#    never end, and the dialog close by itself, while an Escape is on its
#    way, however slow the machine.
# 2. The album title is edited; a second "Copy CD" is left with Exit: the
#    rows, the disc fields and the step buttons stay as they were, and Ctrl+Z
#    still takes back the edit.
# 3. The program still answers: the close request asks the quit question.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/guilib.sh"
gui_begin "$@"

DRIVE="$OUT/reader"
step() { echo "copy_cd_stays: $*"; }

# ---- the disc: 2000 blocks, held where the test says ----------------------------------
cat >"$OUT/disc.json" <<'JSON'
{"mcn": "4006381333931", "title": "Copied Album", "performer": "The Band", "drive": {"readHold": true},
 "tracks": [{"length": 900, "isrc": "USABC2400001", "title": "First Song", "performer": "Ann"},
            {"pregap": 150, "length": 950, "isrc": "USABC2400002", "title": "Second Song", "performer": "Bob"}]}
JSON
python3 "$HERE/../support/make_disc.py" "$DRIVE" "$OUT/disc.json" || gui_fail "the disc could not be made"
# The reader reads no block from `block` on until told otherwise; the file is
# replaced whole, never seen half written.
hold_reader_at() {  # block
  echo "$1" >"$DRIVE/read.hold.new"
  mv -f "$DRIVE/read.hold.new" "$DRIVE/read.hold"
}
release_reader() { rm -f "$DRIVE/read.hold"; }
hold_reader_at 0

gui_start_web_service u p r ok 150
gui_write_settings \
  "webServiceBase=http://127.0.0.1:$WEB_PORT/zqmutilities/ZQMService.asmx/" \
  "virtualDrives=$DRIVE" \
  "realDrives=0"

gui_launch "$PROGRAM" "$OUT"
main=$(gui_through_start "Audio CD")
STEP_X=831; STEP1_Y=42; STEP2_Y=92; STEP3_Y=142
TITLE_X=831; TITLE_Y=281
BAD='^(Error!|Warning!|Canceled!|Ready!|Error)$'

click_dialog() {  # window x y
  gui_client_click "$1" "$2" "$3"
  xdotool mousemove 5 5   # no hover colour on the buttons
}
no_bad_box() {
  local id
  for id in $(xdotool search --all --onlyvisible --pid "$GUI_PID" --name "$BAD" 2>/dev/null); do
    gui_screenshot "$OUT/bad-box.png"
    gui_fail "a box '$(xdotool getwindowname "$id")' appeared"
  done
}
same_image() {  # image image
  [ "$(gui_pixels_differing "$1" "$2")" = 0 ]
}
# The empty table is all lavender (#D4D4FF); rows cover it.
table_empty() {  # image
  [ "$(gui_colour_pixels "$1" "#D4D4FF")" != 0 ]
}

# The progress bar (24, 160, 382 x 24) as a share of its width: the columns
# of one row near its top that differ from the empty bar's, up to the last.
progress_percent() {  # window
  gui_client_crop "$1" 24 163 382 1 "$OUT/bar-line.png"
  paste <(convert "$OUT/bar-empty.png" -depth 8 txt:- | tail -n +2 | awk '{print $3}') \
        <(convert "$OUT/bar-line.png" -depth 8 txt:- | tail -n +2 | awk '{print $3}') \
    | awk '{ if ($1 != $2) last = NR } END { print int(100 * last / 382) }'
}
progress_at_least() {  # window percent
  PROGRESS=$(progress_percent "$1")
  [ "$PROGRESS" -ge "$2" ]
}

# The dialog has handled everything sent to it before: its Exit button
# (256, 236, 150 x 24), enabled while the copy runs, lights up under the
# pointer. Returns 1 when the dialog has gone.
dialog_answers() {  # window
  gui_hover_sync "$1" 256 236 150 24
}
# The main window has handled everything sent to it before: the menu bar's
# "Tools" title (client area 8, 2, 40 x 20) lights up under the pointer. (A
# step button clicked to open a dialog may still be drawn lit from then.)
main_answers() {
  gui_hover_sync "$main" 8 2 40 20 || gui_fail "the main window has gone"
}

# Escape and the close button: the window stays and the copy goes on. The
# close request has reached the program before the Escape key (the window
# manager has answered a later request), and both have been handled once
# the dialog answers the pointer.
escape_and_close() {  # window name
  gui_close "$1"
  gui_wm_caught_up "$1" || gui_fail "the Copy CD window closed on its close button ($2 of the copy)"
  gui_activate "$1" || gui_fail "the Copy CD window closed on its close button ($2 of the copy)"
  xdotool key Escape
  dialog_answers "$1" || true
  gui_is_visible "$1" || gui_fail "the Copy CD window closed on Escape or its close button ($2 of the copy)"
  no_bad_box
}

# Step 1 with the identifiers; prints the Copy CD window's id.
open_copy_dialog() {
  local dialog
  dialog=$(gui_open_copy_dialog "$main" "c-7" "p-9")
  gui_expect_close_only "$dialog" "Copy CD" >&2
  echo "$dialog"
}

gui_crop "$main" 10 60 400 60 "$OUT/table-empty.png"
table_empty "$OUT/table-empty.png" || gui_fail "the table is not empty before the copy"

# ---- 1. the first copy, with Escape and the close button on the way ---------------
step "first copy"
dialog=$(open_copy_dialog)
xprop -id "$dialog" >"$OUT/dialog-xprop.txt" 2>&1 || true
gui_client_crop "$dialog" 24 163 382 1 "$OUT/bar-empty.png"
# The copy has begun once Start is no longer the enabled green; a click that
# came before the dialog took input is lost, and Start is clicked again.
start_disabled() {
  gui_client_crop "$dialog" 24 236 150 24 "$OUT/start-button.png"
  [ "$(gui_colour_pixels "$OUT/start-button.png" "#00863E")" = 0 ]
}
started=""
for _ in 1 2 3 4 5; do
  click_dialog "$dialog" 99 248   # Start
  if gui_retry 20 0.1 start_disabled; then started=1; break; fi
done
[ -n "$started" ] || gui_fail "Start did not begin the copy"

# Held before its first block of audio, at block 1000 of 2000 and at block
# 1800, the copy cannot end before release_reader. (The bar also shows the
# index scan before the audio; a share seen there only means the copy is
# further from its end.)
step "Escape and close at the start"
escape_and_close "$dialog" start
hold_reader_at 1000
gui_retry 300 0.1 progress_at_least "$dialog" 45 || gui_fail "the copy did not go on after the start (${PROGRESS}%)"

step "Escape and close in the middle (${PROGRESS}%)"
escape_and_close "$dialog" middle
hold_reader_at 1800
gui_retry 300 0.1 progress_at_least "$dialog" 85 || gui_fail "the copy did not go on after the middle (${PROGRESS}%)"

step "Escape and close near the end (${PROGRESS}%)"
escape_and_close "$dialog" end
release_reader
gui_wait_gone "$dialog" 60   # the copy ends and the dialog closes by itself
# The copied rows cover the empty table; no box came with them, checked once
# the main window answers the pointer.
rows_shown() {
  no_bad_box
  gui_crop "$main" 10 60 400 60 "$OUT/table-copied.png"
  ! table_empty "$OUT/table-copied.png"
}
gui_retry 100 0.1 rows_shown || gui_fail "the table shows no rows after the copy"
main_answers
no_bad_box
gui_wait_still "$main"
gui_crop "$main" 10 60 400 60 "$OUT/table-copied.png"
same_image "$OUT/table-empty.png" "$OUT/table-copied.png" && gui_fail "the table shows no rows after the copy"
gui_crop "$main" $((STEP_X - 50)) $((STEP2_Y - 9)) 100 60 "$OUT/steps-copied.png"
gui_crop "$main" $((TITLE_X - 60)) $((TITLE_Y - 12)) 120 24 "$OUT/title-copied.png"

# ---- 2. an edit, then a second "Copy CD" left with Exit --------------------------------
step "editing the album title"
gui_click_in "$main" $TITLE_X $TITLE_Y
xdotool key ctrl+a
gui_type "Edited Title"
xdotool key Return
# The edit has been handled once the main window answers the pointer, and
# the field is drawn once the window holds still.
main_answers
gui_wait_still "$main"
gui_crop "$main" $((TITLE_X - 60)) $((TITLE_Y - 12)) 120 24 "$OUT/title-edited.png"
same_image "$OUT/title-copied.png" "$OUT/title-edited.png" && gui_fail "the album title did not change"
gui_crop "$main" 10 60 400 60 "$OUT/table-before.png"
gui_crop "$main" $((STEP_X - 50)) $((STEP2_Y - 9)) 100 60 "$OUT/steps-before.png"

step "second Copy CD, left with Exit"
dialog=$(open_copy_dialog)
gui_wait_still "$dialog"
gui_screenshot "$OUT/second-dialog.png"
for _ in 1 2 3 4 5; do
  click_dialog "$dialog" 331 248   # Exit
  gui_retry 20 0.1 eval '! gui_is_visible "$dialog"' && break
done
gui_wait_gone "$dialog" 10
# Whatever leaving the dialog does to the project has been done once the
# main window answers the pointer; then it is compared.
main_answers
no_bad_box
gui_wait_still "$main"
gui_screenshot "$OUT/after-exit.png"
gui_crop "$main" 10 60 400 60 "$OUT/table-after.png"
gui_crop "$main" $((STEP_X - 50)) $((STEP2_Y - 9)) 100 60 "$OUT/steps-after.png"
gui_crop "$main" $((TITLE_X - 60)) $((TITLE_Y - 12)) 120 24 "$OUT/title-after.png"
same_image "$OUT/table-before.png" "$OUT/table-after.png" || gui_fail "the rows changed when the copy dialog was left"
same_image "$OUT/steps-before.png" "$OUT/steps-after.png" || gui_fail "the step buttons changed when the copy dialog was left"
same_image "$OUT/title-edited.png" "$OUT/title-after.png" || gui_fail "the album title changed when the copy dialog was left"

step "Ctrl+Z takes back the edit"
title_restored() {
  gui_crop "$main" $((TITLE_X - 60)) $((TITLE_Y - 12)) 120 24 "$OUT/title-undone.png"
  same_image "$OUT/title-copied.png" "$OUT/title-undone.png"
}
# One press only: a second one would take back more than the edit.
gui_activate "$main" || gui_fail "the main window has gone"
xdotool key ctrl+z
gui_retry 100 0.1 title_restored || gui_fail "Ctrl+Z did not take back the album title"
gui_wait_still "$main"
gui_crop "$main" 10 60 400 60 "$OUT/table-undone.png"
same_image "$OUT/table-before.png" "$OUT/table-undone.png" || gui_fail "Ctrl+Z changed the rows"

# ---- 3. the program answers: the quit question, then "Exit" -------------------------
step "quitting"
gui_close "$main"
question=$(gui_wait_window "^Warning!$")
eval "$(xdotool getwindowgeometry --shell "$question")"
gui_click_until_gone "$question" $((WIDTH / 2 + 52)) $((HEIGHT - 32))   # "Exit", the second button
gui_wait_exit 20
echo "copy_cd_stays: passed"
