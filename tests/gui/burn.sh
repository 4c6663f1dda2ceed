#!/usr/bin/env bash
# "Burn Test CD" in the real program onto a virtual recorder: Step 1 loads two
# WAV files, Step 2 finishes the project and opens the "Burn CD" dialog.
# A first write is stopped with Exit, answered "Stop": the dialog stays, its
# displays leave "Writing..." and the disc is spoilt. A blank goes in, "Close"
# shows it at once, and a second write runs to its end although Escape and the
# window's close button are pressed at its start, middle and end and Exit is
# answered "Continue"; the "Test CD is ready!" box closes the dialog. The
# recorder's disc must equal the finished DDP image from its frame 150 on, and
# no temporary file of the burn may stay in the cache folder.
# The recorder holds each write where the test acts on it ("writeHold": it
# writes no block from the one write.hold names on while the file names it),
# so a write never ends, and the dialog never moves on, while a key, a click
# or a close request is on its way, however slow the machine.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/guilib.sh"
gui_begin "$@"

AUDIO="$OUT/audio"
DRIVE="$OUT/recorder"
mkdir -p "$AUDIO" "$DRIVE"
step() { echo "burn: $*"; }

# ---- fixtures: two short WAV files and a virtual recorder with a blank CD-R --
sox -n -r 44100 -b 16 -c 2 "$AUDIO/01 First.wav" synth 3.3 sine 440 sine 660 gain -6 \
  || gui_fail "sox could not make the first file"
sox -n -r 44100 -b 24 -c 1 "$AUDIO/02 Second.wav" synth 2.71 sine 330 gain -6 \
  || gui_fail "sox could not make the second file"
gui_virtual_writer "$DRIVE/drive.json" cd-r '"writeHold":true'
cp "$DRIVE/drive.json" "$OUT/blank-drive.json"

# Step 1 needs the customer's identifiers checked by the web service.
gui_start_web_service u p r ok 280

gui_write_settings \
  "webServiceBase=http://127.0.0.1:$WEB_PORT/zqmutilities/ZQMService.asmx/" \
  "virtualDrives=$DRIVE" "realDrives=0" \
  "preroll=10" "indexoffset=10" "defaultpause=150" "timedisplay=1"
export PLINDOR_REAL_DRIVES=0

# ---- start-up ----------------------------------------------------------------
gui_launch "$PROGRAM" "$AUDIO"
main=$(gui_through_start "Individual Files")
STEP_X=831; STEP2_Y=92
BAD='^(Error!|Warning!|Canceled!|Ready!|Error)$'

# ---- Step 1: identifiers and the two files -----------------------------------
step "Step 1"
gui_step1_load_folder "$main" "$AUDIO" "C-7" "P-9"

# ---- Step 2: finish and burn ---------------------------------------------------
step "Step 2"
gui_click_until_window "$main" $STEP_X $STEP2_Y "^Burn CD$" >/dev/null
# The window shows before it has its size: it is waited for at 430 x 344.
burn=$(gui_wait_window "^Burn CD$" 430 344)
gui_expect_close_only "$burn" "Burn CD" >&2
gui_assert_size "$burn" 430 344
# The Start button is the dialog's green (ARGB FF00863E) and enabled for the
# blank (a loaded machine may take a moment to paint it): most of its
# 150 x 24 face is that green, its label and border are not, and no other
# part of the dialog is.
start_is_green() {
  gui_client_crop "$burn" 0 0 430 344 "$OUT/01-dialog-only.png"
  green=$(gui_colour_pixels "$OUT/01-dialog-only.png" "#00863E")
  [ "${green:-0}" -gt 2000 ]
}
gui_retry 100 0.1 start_is_green || gui_fail "the Start button is not green (${green:-0} green pixels)"
gui_wait_still "$burn"
gui_screenshot "$OUT/01-burn-dialog.png"
gui_client_crop "$burn" 24 100 382 24 "$OUT/02-status.png"

CACHE="$GUI_HOME/.cache/Zelvo_Plindor"
image=$(find "$CACHE" -mindepth 2 -maxdepth 2 -name IMAGE.DAT | head -n 1)
[ -n "$image" ] || gui_fail "no finished image in $CACHE"
DISC_BYTES=$(( $(stat -c %s "$image") - 150 * 2352 ))

# The displays while no job runs (the pointer has not been over the dialog).
gui_client_crop "$burn" 120 196 50 24 "$OUT/speed-idle.png"
gui_client_crop "$burn" 336 224 70 24 "$OUT/remaining-idle.png"

# Start: the job has begun once the button is no longer the enabled green.
start_left_green() {
  gui_client_crop "$burn" 24 296 150 24 "$OUT/start-button.png"
  [ "$(gui_colour_pixels "$OUT/start-button.png" "#00863E")" = 0 ]
}
start_write() {
  local started="" left
  for _ in 1 2 3 4 5; do
    gui_client_click "$burn" 99 308   # Start
    xdotool mousemove 5 5          # no hover colour on the button
    # A click that came before the dialog took input is lost: Start is
    # clicked again when it is still green 2 s later.
    if gui_retry 20 0.1 start_left_green; then started=1; break; fi
  done
  [ -n "$started" ] || gui_fail "Start did not begin the burn"
}

# The recorder writes no block from the one write.hold names on; the file is
# replaced whole, never seen half written. It writes 75 blocks at a time:
# held at a multiple of 75, the disc holds exactly the blocks before it.
hold_writer_at() {  # block
  echo "$1" >"$DRIVE/write.hold.new"
  mv -f "$DRIVE/write.hold.new" "$DRIVE/write.hold"
}
release_writer() { rm -f "$DRIVE/write.hold"; }
DISC_BLOCKS=$((DISC_BYTES / 2352))
block_at() {  # percent: the first block of the run of 75 that holds it
  echo $(( DISC_BLOCKS * $1 / 100 / 75 * 75 ))
}
blocks_written() { echo $(( $(stat -c %s "$DRIVE/disc.bin" 2>/dev/null || echo 0) / 2352 )); }
# Holds the write at the block and waits until it has got there.
hold_and_wait() {  # block
  hold_writer_at "$1"
  reached() { [ "$(blocks_written)" -ge "$1" ]; }
  gui_retry 1200 0.05 reached "$1" || gui_fail "the write did not reach block $1 (at $(blocks_written))"
}

# The dialog has handled what was sent before: the Exit button (256, 296,
# 150 x 24), enabled while the job runs, lights up under the pointer (events
# are handled in order) and goes back once it has left. Returns 1 when the
# dialog has gone.
events_handled() {
  gui_hover_sync "$burn" 256 296 150 24
}

# Escape and the window's close button while the job runs: nothing happens.
# The close request has reached the program ahead of the Escape key (the
# window manager has answered a later request), and both have been handled
# once the dialog answers the pointer.
escape_and_close_ignored() {  # phase
  gui_close "$burn"
  gui_wm_caught_up "$burn" || gui_fail "the Burn CD window closed at the $1 of the write"
  gui_activate "$burn" || gui_fail "the Burn CD window closed at the $1 of the write"
  xdotool key Escape
  events_handled || true
  gui_is_visible "$burn" || gui_fail "the Burn CD window closed at the $1 of the write"
  # Its displays keep moving while the job runs: the picture is taken as is.
  gui_screenshot "$OUT/escape-$1.png"
}

# Exit while writing asks; the box's picture is kept.
ask_to_stop() {  # name
  gui_client_click "$burn" 331 308   # Exit
  xdotool mousemove 5 5
  question=$(gui_wait_window_unless "^Warning!$" '^(Error!|Test CD is ready!)$' 20)
  gui_wait_still "$question"
  gui_screenshot "$OUT/$1.png"
}

# ---- write 1: Exit, answered "Stop" -------------------------------------------
step "write 1, stopped"
hold_writer_at 0
start_write
escape_and_close_ignored start
hold_and_wait "$(block_at 20)"
gui_client_crop "$burn" 24 100 382 24 "$OUT/status-writing.png"
ask_to_stop 10-stop-question
eval "$(xdotool getwindowgeometry --shell "$question")"
gui_click_until_gone "$question" $((WIDTH / 2 - 59)) $((HEIGHT - 32))   # Stop, the first of two
stopped=$(gui_wait_window_unless "^Error!$" '^Test CD is ready!$' 30)
gui_wait_still "$stopped"
gui_screenshot "$OUT/11-stopped.png"
gui_key_until_gone "$stopped" Return
events_handled || true   # the box's answer has been handled
gui_is_visible "$burn" || gui_fail "the Burn CD window closed after the stopped write"
# The displays leave the write: the status line no longer reads "Writing..."
# (it holds that text, unchanging, while the write runs), the speed reads
# "0.0 x" and the remaining time "00:00:00" as before Start.
status_left_writing() {
  gui_client_crop "$burn" 24 100 382 24 "$OUT/status-now.png"
  [ "$(gui_pixels_differing "$OUT/status-now.png" "$OUT/status-writing.png")" != 0 ]
}
displays_idle() {
  gui_client_crop "$burn" 120 196 50 24 "$OUT/speed-now.png"
  gui_client_crop "$burn" 336 224 70 24 "$OUT/remaining-now.png"
  [ "$(gui_pixels_differing "$OUT/speed-now.png" "$OUT/speed-idle.png")" = 0 ] \
    && [ "$(gui_pixels_differing "$OUT/remaining-now.png" "$OUT/remaining-idle.png")" = 0 ]
}
gui_retry 50 0.1 status_left_writing || gui_fail "the status line still shows the write after it stopped"
gui_retry 50 0.1 displays_idle || gui_fail "speed or remaining time still show the write after it stopped"
gui_wait_still "$burn"
gui_screenshot "$OUT/12-after-stop.png"
grep -q '"damaged"' "$DRIVE/drive.json" || gui_fail "the stopped write left the disc $(cat "$DRIVE/drive.json")"
[ ! -e "$DRIVE/disc.bin" ] || gui_fail "a stopped write left disc.bin"

# ---- a new blank, shown as soon as "Close" moves the tray ------------------------
step "new blank"
cp "$OUT/blank-drive.json" "$DRIVE/drive.json"
gui_client_click "$burn" 368 80   # Close
xdotool mousemove 5 5
gui_retry 20 0.25 start_is_green || gui_fail "the new blank does not enable Start after Close"

# ---- write 2: Escape and close at start, middle and end; Exit, "Continue" -------
step "write 2, continued"
hold_writer_at 0
start_write
escape_and_close_ignored start
hold_and_wait "$(block_at 35)"
escape_and_close_ignored middle
ask_to_stop 20-continue-question
gui_key_until_gone "$question" Escape   # Escape answers "Continue"
events_handled || true   # the answer has been handled
gui_is_visible "$burn" || gui_fail "the Burn CD window closed after Continue"
hold_and_wait "$(block_at 75)"
escape_and_close_ignored end
release_writer
ready=$(gui_wait_window_unless "^Test CD is ready!$" "$BAD" 60)
gui_wait_still "$ready"
gui_screenshot "$OUT/04-ready.png"
gui_key_until_gone "$ready" Return
gui_wait_gone "$burn" 10   # a successful burn closes the dialog by itself
gui_wait_still "$main"
gui_screenshot "$OUT/05-after.png"

# ---- the disc, the master and the cache folder ---------------------------------
step "checking the disc"
[ "$(stat -c %a "$CACHE")" = 700 ] || gui_fail "the cache folder is not private: $(stat -c %a "$CACHE")"
# The burn's temporary files go once its job has ended: they may take a
# moment after the dialog has closed, but must not stay.
no_leftover() {
  leftover=$(find "$CACHE" -maxdepth 1 -name '_temp*' | head -n 1)
  [ -z "$leftover" ]
}
gui_retry 50 0.1 no_leftover || gui_fail "temporary file left behind: $leftover"
[ -f "$DRIVE/disc.bin" ] || gui_fail "the recorder holds no disc.bin: $(ls "$DRIVE")"
cmp <(tail -c +$((150 * 2352 + 1)) "$image") "$DRIVE/disc.bin" \
  || gui_fail "disc.bin differs from the finished image after its frame 150"
grep -q 'TRACK 02 AUDIO' "$DRIVE/disc.cue" || gui_fail "the disc has no track 2: $(cat "$DRIVE/disc.cue")"
grep -q 'CDTEXTFILE' "$DRIVE/disc.cue" || gui_fail "the disc has no CD-TEXT: $(cat "$DRIVE/disc.cue")"
echo "burn: passed"
