#!/usr/bin/env bash
# Closing the main window (the window manager's close, as its close button
# sends it) while a dialog or a job runs, in the real program, each case in a
# fresh start:
#   empty project: the Copy CD dialog idle and copying, the file chooser of
#     Load Files, Step 1's web request, Audio Settings;
#   loaded project (after "Exit" at the quit question): the Copy CD dialog
#     idle and copying, the file chooser, Audio Settings, the Step 2 finish
#     ("Please wait..."), the upload's "Transfer Progress" window, the burn
#     while it writes (the stop question: "Continue" keeps the program and
#     the burn going, "Stop" quits);
#   and "OK" at the quit question: the dialog stays and the program goes on.
# Each quit must end the program with status 0 within seconds, after the
# quit question (loaded project) exactly once, leave no copy, set or
# temporary file behind, and the program's log must hold no sanitizer report
# (scripts/asan.sh runs this script against an AddressSanitizer build).
# A job the close comes during is held where it is until the program has
# quit, so it can never end first, however slow the machine: the copy by its
# reader (read.hold), the burn by its recorder (write.hold), the upload by the
# FTP server (--hold), the web request by the web service (which answers only
# after the case), the finish by the program's own hold point "export"
# (PLINDOR_JOB_HOLDS).
#
#   bash tests/gui/quit_dialogs.sh PROGRAM ARTIFACTS [CASE-PATTERN]
#
# A pattern (an extended regular expression) runs only the cases whose names
# match it, e.g. "burn|finish".
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/guilib.sh"
gui_begin "$@"
ONLY="${3:-.}"

AUDIO="$OUT/audio"
READER="$OUT/reader"
WRITER="$OUT/writer"
FTP_ROOT="$OUT/ftp-root"
HOLDS="$OUT/holds"
mkdir -p "$AUDIO" "$WRITER" "$FTP_ROOT" "$HOLDS"
step() { echo "quit_dialogs: $*"; }

STEP_X=831; STEP1_Y=42; STEP2_Y=92; STEP3_Y=142
BAD='^(Error!|Canceled!|Ready!|Error)$'
GREEN="#00863E"

# ---- fixtures ------------------------------------------------------------------
# Two short files.
sox -n -r 44100 -b 16 -c 2 "$AUDIO/01 First.wav" synth 4.2 sine 440 gain -6 || gui_fail "sox failed"
sox -n -r 44100 -b 16 -c 2 "$AUDIO/02 Second.wav" synth 3.9 sine 330 gain -6 || gui_fail "sox failed"

# A pressed CD in a reader that a case holds at a block (read.hold).
cat >"$OUT/disc.json" <<'JSON'
{"mcn": "4006381333931", "title": "Copied Album", "performer": "The Band", "drive": {"readHold": true},
 "tracks": [{"length": 250, "isrc": "USABC2400001", "title": "First Song", "performer": "Ann"},
            {"length": 150, "isrc": "USABC2400002", "title": "Second Song", "performer": "Bob"}]}
JSON
python3 "$HERE/../support/make_disc.py" "$READER" "$OUT/disc.json" || gui_fail "the disc could not be made"

# A writer that a case holds at a block (write.hold), with a blank CD-R (a
# blank one for each use).
gui_virtual_writer "$OUT/blank-writer.json" cd-r '"writeHold":true'
# The reader, the writer and the finish are held where a case says; the file
# is replaced whole, never seen half written.
hold_at() {  # file block
  echo "$2" >"$1.new"
  mv -f "$1.new" "$1"
}
# The program's own hold points (the finish: "export").
export PLINDOR_JOB_HOLDS="$HOLDS"

# ---- servers: the web service (one quick, one that holds its reply), FTP ------
# The FTP server holds an upload after its first bytes while upload.hold is
# there.
FTP_USER="quitter"
FTP_PASSWORD="secret-9"
gui_start_server ftp "$SERVERS/ftp_server.py" --root "$FTP_ROOT" --user "$FTP_USER" \
  --password "$FTP_PASSWORD" --log "$OUT/ftp.log" --lifetime 600 --hold "$OUT/upload.hold"
FTP_PORT="$SERVER_PORT"
gui_start_web_service "$FTP_USER" "$FTP_PASSWORD" "proj-q" Received 600
python3 - "$OUT/reply.json" "$OUT/slow-reply.json" <<'PY'
import json, sys
d = json.load(open(sys.argv[1]))
d["delay"] = 600  # the server's lifetime: no answer while a case runs
json.dump(d, open(sys.argv[2], "w"))
PY
gui_start_server slow-web "$SERVERS/web_service.py" --reply "$OUT/slow-reply.json" \
  --log "$OUT/slow-web.log" --lifetime 600
SLOW_WEB_PORT="$SERVER_PORT"

# ---- one case: a fresh start with its own home ------------------------------------
CASE=""
launch() {  # case master-type-button [web-port]
  CASE="$1"
  step "$CASE"
  gui_prepare "$OUT/$CASE"
  cp "$OUT/blank-writer.json" "$WRITER/drive.json"
  rm -f "$WRITER/disc.bin" "$WRITER/disc.cue" "$WRITER/disc.cdt" "$WRITER/manifest.json" "$WRITER/disc.toc" \
        "$WRITER/write.hold" "$READER/read.hold" "$HOLDS/export.hold" "$OUT/upload.hold"
  gui_write_settings \
    "webServiceBase=http://127.0.0.1:${3:-$WEB_PORT}/zqmutilities/ZQMService.asmx/" \
    "ftpPort=$FTP_PORT" "transferTimeScale=1" \
    "virtualDrives=$READER;$WRITER" "realDrives=0" \
    "defaultpause=150" "indexoffset=10"
  export PLINDOR_REAL_DRIVES=0
  gui_launch "$PROGRAM" "$OUT"
  main=$(gui_through_start "$2")
  CACHE="$GUI_HOME/.cache/Zelvo_Plindor"
}

no_sanitizer_report() {
  if grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$GUI_ART/program.log"; then
    sed -n '1,60p' "$GUI_ART/program.log" >&2
    gui_fail "$CASE: the sanitizer reported a fault (see $GUI_ART/program.log)"
  fi
}

# The program ends by itself within 20 s, with status 0.
expect_exit() {
  gui_wait_exit 20
  no_sanitizer_report
  [ "$GUI_STATUS" = 0 ] || gui_fail "$CASE: the program ended with status $GUI_STATUS"
}

# The quit question of a loaded project (OK, Exit); prints its id.
quit_question() {
  local question
  question=$(gui_wait_window_unless "^Warning!$" "$BAD" 20)
  gui_wait_ready "$question"
  gui_screenshot "$GUI_ART/quit-question.png"
  echo "$question"
}

# Closes the main window: an empty project quits at once, a loaded one asks
# first and quits on "Exit".
close_empty() {
  gui_close "$main"
  expect_exit
}
close_loaded() {
  gui_close "$main"
  gui_answer "$(quit_question)" second   # Exit
  expect_exit
}

# Nothing of a copy, a finish or a burn stays in the cache folder.
cache_clean() {
  local left
  left=$(find "$CACHE" -mindepth 1 \( -name 'audio*.wav' -o -name '_temp*' -o -name 'IMAGE*.DAT' \) 2>/dev/null | head -n 5)
  [ -z "$left" ] || gui_fail "$CASE: left in the cache folder: $left"
}

# ---- what the cases open -------------------------------------------------------
open_copy_dialog() {
  gui_open_copy_dialog "$main" "c-7" "p-9"
}
# Start in the Copy CD dialog; returns once the copy runs.
start_copy() {  # dialog
  local dialog="$1"
  start_disabled() {
    gui_client_crop "$dialog" 24 236 150 24 "$GUI_ART/start-button.png"
    [ "$(gui_colour_pixels "$GUI_ART/start-button.png" "$GREEN")" = 0 ]
  }
  for _ in 1 2 3 4 5; do
    gui_client_click "$dialog" 99 248
    xdotool mousemove 5 5
    gui_retry 20 0.1 start_disabled && return 0
  done
  gui_fail "Start did not begin the copy"
}
# A whole copy: the dialog closes by itself and the rows arrive. It is held
# before its first block until Start is seen to have begun it.
copy_whole_disc() {
  local dialog
  dialog=$(open_copy_dialog)
  hold_at "$READER/read.hold" 0
  start_copy "$dialog"
  rm -f "$READER/read.hold"
  gui_wait_gone "$dialog" 60
  gui_wait_ready "$main"
}

# Individual Files: Step 1 with the files of a folder.
load_files() {  # folder
  gui_step1_load_folder "$main" "$1" "C-7" "P-9"
}

open_audio_settings() {
  gui_open_audio_settings "$main" >/dev/null
}

# ---- empty project -----------------------------------------------------------------
case_empty_copy_idle() {
  launch empty-copy-idle "Audio CD"
  open_copy_dialog >/dev/null
  close_empty
}

# A copy held before block 100 of the disc's 400: it runs until the quit
# stops it.
case_empty_copy_running() {
  launch empty-copy-running "Audio CD"
  hold_at "$READER/read.hold" 100
  start_copy "$(open_copy_dialog)"
  close_empty
  cache_clean
}

case_empty_file_chooser() {
  launch empty-file-chooser "Individual Files"
  gui_step1_until_files "$main" "C-7" "P-9"
  gui_wait_window "^Open one or more files...$" >/dev/null
  close_empty
}

case_empty_web_request() {
  launch empty-web-request "Individual Files" "$SLOW_WEB_PORT"
  client=$(gui_click_until_window "$main" $STEP_X $STEP1_Y "^Client Information$")
  gui_wait_ready "$client"
  gui_click_in "$client" 218 140
  gui_type "C-7"
  gui_click_in "$client" 218 189
  gui_type "P-9"
  gui_key_until_gone "$client" Return
  gui_wait_window "^Transfer Progress$" >/dev/null
  close_empty
}

case_empty_audio_settings() {
  launch empty-audio-settings "Individual Files"
  open_audio_settings
  close_empty
}

# ---- loaded project ------------------------------------------------------------------
case_loaded_copy_idle() {
  launch loaded-copy-idle "Audio CD"
  copy_whole_disc
  open_copy_dialog >/dev/null
  close_loaded
}

case_loaded_copy_running() {
  launch loaded-copy-running "Audio CD"
  copy_whole_disc
  hold_at "$READER/read.hold" 100
  start_copy "$(open_copy_dialog)"
  close_loaded
  cache_clean
}

case_loaded_file_chooser() {
  launch loaded-file-chooser "Individual Files"
  load_files "$AUDIO"
  important=$(gui_click_until_window "$main" $STEP_X $STEP1_Y "^Important!$")
  gui_key_until_gone "$important" Escape
  spacing=$(gui_wait_window "^Track spacing$")
  gui_wait_ready "$spacing"
  gui_click_button "$spacing" "Ok"
  chooser=$(gui_wait_window "^Open one or more files...$")
  # "OK" at the quit question: the chooser stays and still takes input.
  gui_close "$main"
  gui_answer "$(quit_question)" first   # OK
  gui_is_visible "$chooser" || gui_fail "$CASE: the file chooser went although the quit was refused"
  gui_wait_ready "$chooser"
  # Then "Exit": the chooser goes with the program.
  close_loaded
}

case_loaded_audio_settings() {
  launch loaded-audio-settings "Individual Files"
  load_files "$AUDIO"
  open_audio_settings
  close_loaded
}

# The finish held as it begins to write the image: the close comes while
# "Please wait..." shows, and the quit stops it.
case_loaded_finish() {
  launch loaded-finish "Individual Files"
  load_files "$AUDIO"
  : >"$HOLDS/export.hold"
  wait_window=$(gui_click_until_window "$main" $STEP_X $STEP2_Y "^Please wait...$")
  gui_close "$main"
  question=$(quit_question)
  gui_is_visible "$wait_window" || gui_fail "$CASE: the finish was over before the close came: no finish to quit from"
  gui_answer "$question" second   # Exit
  expect_exit
  cache_clean
  rm -f "$HOLDS/export.hold"
}

case_loaded_upload() {
  launch loaded-upload "Individual Files"
  load_files "$AUDIO"
  confirm=$(gui_click_until_window "$main" $STEP_X $STEP3_Y "^Please read before uploading!$")
  gui_wait_ready "$confirm"
  : >"$OUT/upload.hold"
  gui_key_until_gone "$confirm" Return   # Ok
  # The upload runs once the server holds a file it has begun to store.
  gui_retry 300 0.1 grep -q "^HOLD " "$OUT/ftp.log" || gui_fail "$CASE: the upload did not begin"
  gui_wait_window "^Transfer Progress$" >/dev/null
  close_loaded
  cache_clean
  rm -f "$OUT/upload.hold"
}

case_loaded_burn() {
  launch loaded-burn "Individual Files"
  load_files "$AUDIO"
  hold_at "$WRITER/write.hold" 150
  burn=$(gui_click_until_window "$main" $STEP_X $STEP2_Y "^Burn CD$")
  gui_assert_size "$burn" 430 344
  burn_started() {
    gui_client_crop "$burn" 24 296 150 24 "$GUI_ART/start-button.png"
    [ "$(gui_colour_pixels "$GUI_ART/start-button.png" "$GREEN")" = 0 ]
  }
  start_ready() {
    gui_client_crop "$burn" 24 296 150 24 "$GUI_ART/start-button.png"
    [ "$(gui_colour_pixels "$GUI_ART/start-button.png" "$GREEN")" -gt 2000 ]
  }
  gui_retry 100 0.1 start_ready || gui_fail "$CASE: the Start button is not enabled"
  for _ in 1 2 3 4 5; do
    gui_client_click "$burn" 99 308   # Start
    xdotool mousemove 5 5
    gui_retry 20 0.1 burn_started && break
  done
  burn_started || gui_fail "$CASE: Start did not begin the burn"
  # Held after 150 blocks (of about 760; the recorder writes 75 at a time).
  disc_blocks() { echo $(( $(stat -c %s "$WRITER/disc.bin" 2>/dev/null || echo 0) / 2352 )); }
  reached() { [ "$(disc_blocks)" -ge "$1" ]; }
  gui_retry 600 0.1 reached 150 || gui_fail "$CASE: the burn did not begin to write"
  # "Exit" at the quit question, then "Continue" at the stop question: the
  # burn and the program go on, up to the next hold.
  gui_close "$main"
  gui_answer "$(quit_question)" second   # Exit
  stop=$(quit_question)
  gui_answer "$stop" second   # Continue
  hold_at "$WRITER/write.hold" 300
  gui_retry 100 0.1 reached 300 || gui_fail "$CASE: the burn stopped after \"Continue\""
  gui_is_visible "$burn" || gui_fail "$CASE: the Burn CD window went after \"Continue\""
  gui_is_visible "$main" || gui_fail "$CASE: the main window went after \"Continue\""
  # Again, and "Stop": the program quits.
  gui_close "$main"
  gui_answer "$(quit_question)" second   # Exit
  gui_answer "$(quit_question)" first    # Stop
  expect_exit
  cache_clean
}

# ---- the run --------------------------------------------------------------------
ran=0
for name in empty-copy-idle empty-copy-running empty-file-chooser empty-web-request empty-audio-settings \
            loaded-copy-idle loaded-copy-running loaded-file-chooser loaded-audio-settings loaded-finish \
            loaded-upload loaded-burn; do
  echo "$name" | grep -qE "$ONLY" || continue
  "case_${name//-/_}"
  ran=$((ran + 1))
done
[ "$ran" -gt 0 ] || gui_fail "no case matches '$ONLY'"
echo "quit_dialogs: passed"
