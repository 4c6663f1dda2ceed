#!/usr/bin/env bash
# Copies an audio CD in the real program: master type "Audio CD", Step 1
# ("Copy CD") with the identifiers, the "Copy CD" dialog on a virtual reader
# holding a disc made by tests/support/make_disc.py (cue/bin, CD-TEXT packs
# from libburn), Start; the dialog closes by itself. Then Step 3 finishes
# and uploads the copied project, and the delivered image is checked
# against the disc's own bytes.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/guilib.sh"
gui_begin "$@"

DRIVE="$OUT/reader"
FTP_ROOT="$OUT/ftp-root"
mkdir -p "$FTP_ROOT"
step() { echo "copy_cd: $*"; }

# ---- the disc ------------------------------------------------------------------
cat >"$OUT/disc.json" <<'JSON'
{"mcn": "4006381333931", "title": "Copied Album", "performer": "The Band",
 "tracks": [{"length": 600, "isrc": "USABC2400001", "title": "First Song", "performer": "Ann"},
            {"pregap": 150, "length": 900, "indexes": [300, 600], "isrc": "USABC2400002",
             "title": "Second Song", "performer": "Bob"}]}
JSON
python3 "$HERE/../support/make_disc.py" "$DRIVE" "$OUT/disc.json" || gui_fail "the disc could not be made"

# ---- servers -----------------------------------------------------------------
FTP_USER="copier"
FTP_PASSWORD="secret-7"
REMOTE_DIR="proj-cd"
gui_start_server ftp "$SERVERS/ftp_server.py" --root "$FTP_ROOT" --user "$FTP_USER" \
  --password "$FTP_PASSWORD" --log "$OUT/ftp.log" --lifetime 150
FTP_PORT="$SERVER_PORT"
gui_start_web_service "$FTP_USER" "$FTP_PASSWORD" "$REMOTE_DIR" Received 150

gui_write_settings \
  "webServiceBase=http://127.0.0.1:$WEB_PORT/zqmutilities/ZQMService.asmx/" \
  "ftpPort=$FTP_PORT" \
  "transferTimeScale=0.2" \
  "virtualDrives=$DRIVE" \
  "realDrives=0"

# ---- start-up: master type "Audio CD" ------------------------------------------
gui_launch "$PROGRAM" "$OUT"
main=$(gui_through_start "Audio CD")
STEP_X=831; STEP1_Y=42; STEP2_Y=92; STEP3_Y=142

# An enabled step button and the Start button are the program's green
# (ARGB FF00863E); disabled, they are a paler one.
GREEN="#00863E"
# The empty table is all lavender (#D4D4FF); rows cover it.
EMPTY_TABLE="#D4D4FF"
gui_crop "$main" 10 60 400 60 "$OUT/table-empty.png"
gui_crop "$main" $((STEP_X - 50)) $((STEP3_Y - 9)) 100 18 "$OUT/step3-empty.png"
[ "$(gui_colour_pixels "$OUT/table-empty.png" "$EMPTY_TABLE")" != 0 ] || gui_fail "the table is not empty before the copy"
[ "$(gui_colour_pixels "$OUT/step3-empty.png" "$GREEN")" = 0 ] || gui_fail "Step 3 is enabled before any copy"

# ---- Step 1: identifiers, then the Copy CD dialog --------------------------------
BAD='^(Error!|Warning!|Canceled!|Ready!|Error)$'
no_bad_box() {
  local id
  for id in $(xdotool search --all --onlyvisible --pid "$GUI_PID" --name "$BAD" 2>/dev/null); do
    gui_screenshot "$OUT/bad-box.png"
    gui_fail "a box '$(xdotool getwindowname "$id")' appeared after the copy"
  done
}
step "Step 1"
client=$(gui_click_until_window "$main" $STEP_X $STEP1_Y "^Client Information$")
# It takes input once it is the active window and drawn: its top part (the
# icon and the title) holds still; the fields below carry a blinking caret.
gui_activate "$client" || gui_fail "the Client Information box closed before it took input"
eval "$(xdotool getwindowgeometry --shell "$client")"
gui_wait_still "$client" 0 0 "$WIDTH" 60
gui_click_in "$client" 218 140
gui_type "c-7"
gui_click_in "$client" 218 189
gui_type "p-9"
gui_key_until_gone "$client" Return
dialog=$(gui_wait_window_unless "^Copy CD$" "$BAD" 30)
gui_assert_size "$dialog" 430 284
click_dialog() {  # x y, in the dialog's client area
  gui_client_click "$dialog" "$1" "$2"
  xdotool mousemove 5 5   # no hover colour on the button
}
# Start (24, 236, 150 x 24) turns green once the first refresh of the medium
# has found the disc.
start_enabled() {
  gui_client_crop "$dialog" 24 236 150 24 "$OUT/start-button.png"
  [ "$(gui_colour_pixels "$OUT/start-button.png" "$GREEN")" != 0 ]
}
gui_retry 100 0.1 start_enabled || gui_fail "the Copy CD dialog's Start button is not enabled"
gui_wait_still "$dialog"
gui_screenshot "$OUT/01-copy-dialog.png"
step "Start"
# A click that came before the dialog took input is lost: Start is clicked
# again until the copy has begun (Start no longer green) or has already
# ended (the dialog closes by itself).
for _ in 1 2 3 4 5; do
  click_dialog 99 248   # Start
  gui_retry 20 0.1 eval '! gui_is_visible "$dialog" || ! start_enabled' && break
done
gui_is_visible "$dialog" && start_enabled && gui_fail "Start did not begin the copy"
gui_wait_gone "$dialog" 60
# The copied project arrives on the main window: its rows cover the empty
# table and Step 3 turns green.
rows_shown() {
  no_bad_box
  gui_crop "$main" 10 60 400 60 "$OUT/table-copied.png"
  [ "$(gui_colour_pixels "$OUT/table-copied.png" "$EMPTY_TABLE")" = 0 ]
}
step3_enabled() {
  no_bad_box
  gui_crop "$main" $((STEP_X - 50)) $((STEP3_Y - 9)) 100 18 "$OUT/step3-copied.png"
  [ "$(gui_colour_pixels "$OUT/step3-copied.png" "$GREEN")" != 0 ]
}
gui_retry 100 0.1 rows_shown || gui_fail "the table shows no rows after the copy"
gui_retry 100 0.1 step3_enabled || gui_fail "Step 3 is not enabled after the copy"
# No box after the copy: checked once the main window has handled what came
# before, as the menu bar's "Tools" title (client area 8, 2, 40 x 20) lights
# up under the pointer.
gui_hover_sync "$main" 8 2 40 20 || gui_fail "the main window has gone"
no_bad_box
gui_wait_still "$main"
gui_screenshot "$OUT/02-copied.png"

# ---- Step 3: the copied project validates, finishes and uploads ---------------------
step "Step 3"
confirm=$(gui_click_until_window "$main" $STEP_X $STEP3_Y "^Please read before uploading!$")
gui_key_until_gone "$confirm" Return
success=$(gui_wait_window_unless "^Success!$" "$BAD" 60)
gui_wait_still "$success"
gui_screenshot "$OUT/03-uploaded.png"
gui_key_until_gone "$success" Escape

step "checking the delivered set against the disc"
python3 - "$FTP_ROOT/$REMOTE_DIR" "$DRIVE/disc.bin" <<'PY' || gui_fail "the delivered set is not the disc (see above)"
import os, sys
folder, disc = sys.argv[1], sys.argv[2]
problems = []
present = set(os.listdir(folder)) if os.path.isdir(folder) else set()
for name in ("IMAGE.DAT", "PQDESCR", "CDTEXT.BIN", "Filetype.txt"):
    if name not in present:
        problems.append("%s was not delivered (have %s)" % (name, sorted(present)))
if "IMAGE.DAT" in present:
    image = open(os.path.join(folder, "IMAGE.DAT"), "rb").read()
    bin_ = open(disc, "rb").read()
    # The image starts with track 1's 2-second pregap; the disc from LBA 0 follows.
    if image[:150 * 2352].strip(b"\0"):
        problems.append("the image's first 150 frames are not silence")
    if image[150 * 2352:150 * 2352 + len(bin_)] != bin_:
        problems.append("the image does not hold the disc's audio byte for byte")
    if image[150 * 2352 + len(bin_):].strip(b"\0"):
        problems.append("the image holds more than the disc after its audio")
if "Filetype.txt" in present and open(os.path.join(folder, "Filetype.txt"), "rb").read() != b"Mastertype: Audio CD":
    problems.append("Filetype.txt is not for an Audio CD")
if "CDTEXT.BIN" in present:
    packs = open(os.path.join(folder, "CDTEXT.BIN"), "rb").read()
    for text in (b"Copied Album", b"First Song", b"Second Song", b"The Band"):
        if text not in packs.replace(b"\0", b"") and text not in packs:
            problems.append("CDTEXT.BIN lacks %r" % text)
if "PQDESCR" in present:
    pq = open(os.path.join(folder, "PQDESCR"), "rb").read()
    for code in (b"4006381333931", b"USABC2400001", b"USABC2400002"):
        if code not in pq:
            problems.append("PQDESCR lacks %r" % code)
for p in problems:
    print("  " + p)
sys.exit(1 if problems else 0)
PY

step "quitting"
gui_close_and_wait "$main"
echo "copy_cd: passed"
