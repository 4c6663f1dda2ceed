#!/usr/bin/env bash
# Tools > "PQ Sheet..." in the real program, through the menu to a saved PDF:
# two files loaded through Step 1 (their names as CD-Text titles), an album
# title and performer typed into the disc fields, then the menu item, which
# finishes the project, measures the levels ("PQ Sheet", held still by
# nothing: the tracks are short) and asks where to save ("Save PQ Sheet
# as..."). A full path typed into the chooser's file box and Save save it;
# "No" at the question whether to open it. The PDF is read back with
# pdftotext: the heading, the album, both tracks with their titles and their
# PQ entries, the levels and the program that wrote it. The program then
# quits through its close button ("Exit" at the question of a project not
# uploaded) with status 0.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/guilib.sh"
gui_begin "$@"

AUDIO="$OUT/audio"
SHEETS="$OUT/sheets"
mkdir -p "$AUDIO" "$SHEETS"
step() { echo "pq_sheet: $*"; }
command -v pdftotext >/dev/null || gui_fail "pdftotext (poppler-utils) is needed"

sox -n -r 44100 -b 16 -c 2 "$AUDIO/01 Morning Light.wav" synth 6 sine 440 gain -9 || gui_fail "sox failed"
sox -n -r 44100 -b 16 -c 2 "$AUDIO/02 Evening Tide.wav" synth 5 sine 330 gain -12 || gui_fail "sox failed"

gui_start_web_service u p r ok 170
gui_write_settings "webServiceBase=http://127.0.0.1:$WEB_PORT/zqmutilities/ZQMService.asmx/" \
  "defaultpause=150" "indexoffset=10"
# No sound device: nothing here plays.
: >"$OUT/no-sound.conf"
export ALSA_CONFIG_PATH="$OUT/no-sound.conf"

gui_launch "$PROGRAM" "$AUDIO"
main=$(gui_through_start "Individual Files")
gui_step1_load_folder "$main" "$AUDIO" "C-7" "P-9"
step "two files loaded"

# The disc fields: Album Title, Performer (each committed by Return; the
# performer is offered for every track).
field() {  # y text
  gui_click_in "$main" 831 "$1"
  gui_wait_still "$main"
  xdotool key ctrl+a
  gui_type "$2"
  xdotool key Return
  gui_wait_still "$main"
}
field 281 "Harbour Songs"
field 311 "The Quay Quartet"
# "Apply this performer name for all tracks?" (a box without a title): Yes
# (Return).
other_window() {
  xdotool search --all --onlyvisible --pid "$GUI_PID" --class "." 2>/dev/null | grep -vx "$main" | head -n 1
}
gui_retry 100 0.1 eval '[ -n "$(other_window)" ]' || gui_fail "no question whether the performer goes to every track"
gui_key_until_gone "$(other_window)" Return

# Tools > "PQ Sheet..." (the menu's third item), the keys going in once the
# menu is seen open below its title.
BAD='^(Error!|Warning!|Canceled!|Error)$'
gui_activate "$main" || gui_fail "the main window has gone"
closed=$(gui_picture "$main" 0 0 140 70)
xdotool mousemove --window "$main" 25 12 click 1
gui_wait_changed "$closed" 5 "$main" 0 0 140 70
xdotool key Down Down Down Return
chooser=$(gui_wait_window_unless "^Save PQ Sheet as...$" "$BAD" 60)
step "the levels are measured; the chooser asks where to save"
gui_wait_ready "$chooser"
gui_screenshot "$OUT/chooser.png"

# The chooser opens with its file box holding the offered name, selected.
PDF="$SHEETS/Harbour Songs PQ.pdf"
eval "$(xdotool getwindowgeometry --shell "$chooser")"
gui_click_in "$chooser" $((WIDTH / 2)) $((HEIGHT - 62))   # the "file:" box
xdotool key ctrl+a
gui_type "$PDF"
# Return takes the typed path apart (the folder shown, the name left in the
# box); then Save.
xdotool key Return
gui_wait_still "$chooser"
for _ in 1 2 3; do
  gui_click_in "$chooser" $((WIDTH - 57)) $((HEIGHT - 24))   # Save
  gui_retry 30 0.1 eval '! gui_is_visible "$chooser"' && break
done
question=$(gui_wait_window_unless "^PQ Sheet$" "$BAD" 30)
gui_wait_ready "$question"
gui_screenshot "$OUT/saved-question.png"
gui_key_until_gone "$question" Escape   # "No": nothing is opened
[ -s "$PDF" ] || gui_fail "no PDF at $PDF: $(ls -la "$SHEETS")"
step "saved as $PDF"

# ---- the sheet as a reader of PDF files sees it ------------------------------
pdftotext -layout "$PDF" "$OUT/sheet.txt" || gui_fail "pdftotext could not read $PDF"
flat=$(tr -s ' \n' ' ' <"$OUT/sheet.txt")
expect() {  # description text
  [[ "$flat" == *"$2"* ]] || gui_fail "the PQ sheet lacks $1 ('$2'); its text is in $OUT/sheet.txt"
}
expect "its heading" "PQ Sheet"
expect "the album title" "Harbour Songs"
expect "the album's performer" "The Quay Quartet"
expect "the first track's title" "01 Morning Light"
expect "the second track's title" "02 Evening Tide"
expect "the PQ entries" "PQ entries"
# Two seconds of pause before each track, the tracks 6 s 10 frames and 5 s
# 10 frames long (as the program rounds a file up to whole blocks).
expect "track 1's index 1" "01 01 00:02:00 00:06:10 00:02:00 01 Morning Light The Quay Quartet"
expect "track 2's index 1" "02 01 00:10:10 00:05:10 00:02:00 02 Evening Tide The Quay Quartet"
expect "the lead-out" "00:15:20 Lead-out"
expect "the levels" "Levels"
# The tones were made 9 and 12 dB below full scale.
expect "track 1's sample peak" "01 01 Morning Light -9.7 0.2 -9.0 -9.0 0"
expect "track 2's sample peak" "02 02 Evening Tide -12.8 0.2 -12.0 -12.0 0"
expect "the number of tracks" "Tracks 2"
expect "the program that wrote it" "Written by Zelvo Plindor"
step "the sheet names the album, both tracks, their PQ entries and levels"

# ---- quit: the close button, "Exit" at the question of a project not uploaded
gui_close "$main"
warning=$(gui_wait_window "^Warning!$")
gui_wait_still "$warning"
gui_answer "$warning" second
gui_wait_exit 10
[ "$GUI_STATUS" = 0 ] || gui_fail "the program ended with status $GUI_STATUS"
step "passed"
