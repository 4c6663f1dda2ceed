#!/usr/bin/env bash
# A DDP image set made elsewhere, the whole road in the real program: Master
# Type "DDP Image Set", Step 1 "Open DDP" (identifiers, the folder chooser,
# the verification, the box of what was found), Play (no sound device: its
# warning), a damaged copy of the set refused by name with the project kept,
# Tools > "Export Tracks as WAV..." (each track's bytes against the image),
# Step 2 onto a virtual recorder (the test CD's audio and its CD-TEXT packs
# are the set's), Step 3 to the test FTP server; then the delivered set is
# compared with the opened one (audio bytes from the first audio frame, PQ
# frames, ISRCs, MCN, CD-TEXT byte for byte) and the program quits through
# its close button.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/guilib.sh"
gui_begin "$@"

SET="$OUT/studio-set"
DAMAGED="$OUT/damaged-set"
DRIVE="$OUT/recorder"
FTP_ROOT="$OUT/ftp-root"
mkdir -p "$DRIVE" "$FTP_ROOT"
step() { echo "open_ddp: $*"; }

# ---- fixtures: a plain set as another writer makes it, and a damaged copy ----
python3 "$HERE/make_ddp_set.py" "$SET" >"$OUT/expected.txt" || gui_fail "the set could not be made"
cp -r "$SET" "$DAMAGED"
# One byte of the image changed: its MD5 no longer matches the list.
python3 - "$DAMAGED/IMAGE.DAT" <<'PY'
import sys
with open(sys.argv[1], "r+b") as f:
    f.seek(400 * 2352 + 17)
    b = f.read(1)
    f.seek(400 * 2352 + 17)
    f.write(bytes([b[0] ^ 0x5A]))
PY
gui_virtual_writer "$DRIVE/drive.json" cd-r '"writeKBps":7056'

# ---- servers and settings ---------------------------------------------------
REMOTE_DIR="proj-ddp"
gui_start_server ftp "$SERVERS/ftp_server.py" --root "$FTP_ROOT" --user u --password p \
  --log "$OUT/ftp.log" --lifetime 170
FTP_PORT="$SERVER_PORT"
gui_start_web_service u p "$REMOTE_DIR" "Files received" 170
gui_write_settings \
  "webServiceBase=http://127.0.0.1:$WEB_PORT/zqmutilities/ZQMService.asmx/" \
  "ftpPort=$FTP_PORT" "transferTimeScale=0.2" \
  "virtualDrives=$DRIVE" "realDrives=0" \
  "preroll=10" "indexoffset=10" "defaultpause=150" "timedisplay=1"
export PLINDOR_REAL_DRIVES=0
# No sound device: Play answers with its warning.
: >"$OUT/no-sound.conf"
export ALSA_CONFIG_PATH="$OUT/no-sound.conf"

gui_launch "$PROGRAM" "$OUT"
main=$(gui_through_start "DDP Image Set")
STEP_X=831; STEP1_Y=42; STEP2_Y=92; STEP3_Y=142; PLAY_X=831; PLAY_Y=212
BAD='^(Error!|Warning!|Canceled!|Ready!|Error)$'
TABLE="10 60 400 100"
gui_park_pointer
gui_wait_still "$main"
gui_screenshot "$OUT/01-main.png"
gui_crop "$main" $TABLE "$OUT/table-empty.png"

# In the folder chooser: the set's folder typed into the path box (Return
# makes it the folder shown, before the click that follows is handled),
# then Open, which with no file named chooses the folder shown.
choose_folder() {  # folder [chooser-title]
  local chooser
  chooser=$(gui_wait_window "^${2:-Open DDP Image Set...}$")
  gui_wait_ready "$chooser"
  eval "$(xdotool getwindowgeometry --shell "$chooser")"
  gui_click_in "$chooser" 266 61
  xdotool key ctrl+a
  gui_type "$1"
  xdotool key Return
  gui_wait_still "$chooser"
  gui_screenshot "$OUT/chooser.png"
  gui_click_until_gone "$chooser" $((WIDTH - 57)) $((HEIGHT - 24))   # Open
}

# ---- Step 1: Open DDP ---------------------------------------------------------
step "Step 1, Open DDP"
client=$(gui_click_until_window "$main" $STEP_X $STEP1_Y "^Client Information$")
gui_wait_ready "$client"
gui_click_in "$client" 218 140
gui_type "C-7"
gui_click_in "$client" 218 189
gui_type "P-9"
gui_key_until_gone "$client" Return
choose_folder "$SET"
found=$(gui_wait_window_unless "^DDP Image Set$" "$BAD" 60)
gui_wait_still "$found"
gui_screenshot "$OUT/02-found.png"
gui_key_until_gone "$found" Return
gui_wait_ready "$main"
gui_park_pointer
table_filled() {
  gui_crop "$main" $TABLE "$OUT/table-now.png"
  [ "$(gui_pixels_differing "$OUT/table-now.png" "$OUT/table-empty.png")" != 0 ]
}
gui_retry 100 0.1 table_filled || gui_fail "the table did not show the opened set"
gui_wait_still "$main"
gui_screenshot "$OUT/03-opened.png"

# ---- Play: no sound device, so its warning ----------------------------------
step "Play"
gui_click_in "$main" $PLAY_X $PLAY_Y
warning=$(gui_wait_window "^Warning!$")
gui_wait_still "$warning"
gui_screenshot "$OUT/04-play.png"
gui_key_until_gone "$warning" Return
gui_wait_ready "$main"
gui_park_pointer
gui_wait_still "$main"
gui_crop "$main" $TABLE "$OUT/table-opened.png"

# ---- a damaged set: refused by name, the project kept --------------------------
step "a damaged set"
gui_click_in "$main" $STEP_X $STEP1_Y
choose_folder "$DAMAGED"
refused=$(gui_wait_window_unless "^Error!$" '^DDP Image Set$' 60)
gui_wait_still "$refused"
gui_screenshot "$OUT/05-refused.png"
gui_key_until_gone "$refused" Return
gui_wait_ready "$main"
gui_park_pointer
gui_wait_still "$main"
gui_crop "$main" $TABLE "$OUT/table-after-refusal.png"
[ "$(gui_pixels_differing "$OUT/table-after-refusal.png" "$OUT/table-opened.png")" = 0 ] \
  || gui_fail "the table changed after the damaged set was refused"

# ---- Tools > Export Tracks as WAV... (the menu's second item) -------------------
step "Export Tracks as WAV"
WAVS="$OUT/wav-tracks"
mkdir -p "$WAVS"
gui_activate "$main" || gui_fail "the main window has gone"
closed=$(gui_picture "$main" 0 0 140 70)
xdotool mousemove --window "$main" 25 12 click 1
gui_wait_changed "$closed" 5 "$main" 0 0 140 70
xdotool key Down Down Return
choose_folder "$WAVS" "Export Tracks as WAV to..."
exported=$(gui_wait_window_unless "^Export Tracks as WAV$" "$BAD" 60)
gui_wait_still "$exported"
gui_screenshot "$OUT/06-exported.png"
gui_key_until_gone "$exported" Return
gui_wait_ready "$main"
# Each track from its index 1 to the next track's first index, byte for byte.
python3 - "$WAVS" "$SET/IMAGE.DAT" <<'PY' || gui_fail "the exported tracks are not the set's (see above)"
import os, sys, wave
folder, image = sys.argv[1:3]
data = open(image, "rb").read()
want = {"01 First Song.wav": (150, 450), "02 Second Song.wav": (563, 900), "03 Third Song.wav": (975, 1286)}
problems = []
if sorted(os.listdir(folder)) != sorted(want):
    problems.append("the folder holds %s" % sorted(os.listdir(folder)))
for name, (first, end) in want.items():
    path = os.path.join(folder, name)
    if not os.path.exists(path):
        continue
    with wave.open(path, "rb") as w:
        if (w.getnchannels(), w.getsampwidth(), w.getframerate()) != (2, 2, 44100):
            problems.append("%s is not 16-bit stereo 44.1 kHz" % name)
        pcm = w.readframes(w.getnframes())
    if pcm != data[first * 2352:end * 2352]:
        problems.append("%s is not frames %d to %d of the image" % (name, first, end))
for p in problems:
    print("  " + p)
sys.exit(1 if problems else 0)
PY

# ---- Step 2: a test CD on the virtual recorder ---------------------------------
step "Step 2"
gui_click_until_window "$main" $STEP_X $STEP2_Y "^Burn CD$" >/dev/null
burn=$(gui_wait_window "^Burn CD$" 430 344)
gui_wait_still "$burn"
gui_screenshot "$OUT/07-burn.png"
for _ in 1 2 3 4 5; do
  gui_client_click "$burn" 99 308   # Start
  xdotool mousemove 5 5
  # Started once the disc is being written, or the burn has already ended.
  gui_retry 20 0.1 eval '[ -e "$DRIVE/disc.bin" ] || xdotool search --all --onlyvisible --pid "$GUI_PID" --name "^Test CD is ready!$" >/dev/null 2>&1' && break
done
ready=$(gui_wait_window_unless "^Test CD is ready!$" "$BAD" 90)
gui_wait_still "$ready"
gui_screenshot "$OUT/08-burnt.png"
gui_key_until_gone "$ready" Return
gui_wait_gone "$burn" 10
cmp <(tail -c +$((150 * 2352 + 1)) "$SET/IMAGE.DAT") "$DRIVE/disc.bin" \
  || gui_fail "the test CD's audio differs from the opened set's after its frame 150"
grep -q 'CDTEXTFILE' "$DRIVE/disc.cue" || gui_fail "the test CD has no CD-TEXT: $(cat "$DRIVE/disc.cue")"
# The set's CD-TEXT packs as they are, both blocks (English and German).
cmp "$SET/CDTEXT.BIN" "$DRIVE/disc.cdt" || gui_fail "the test CD's CD-TEXT is not the set's CDTEXT.BIN"
grep -q 'TRACK 03 AUDIO' "$DRIVE/disc.cue" || gui_fail "the test CD has no track 3: $(cat "$DRIVE/disc.cue")"

# ---- Step 3: the upload ------------------------------------------------------
step "Step 3"
gui_wait_ready "$main"
confirm=$(gui_click_until_window "$main" $STEP_X $STEP3_Y "^Please read before uploading!$")
gui_wait_ready "$confirm"
gui_key_until_gone "$confirm" Return   # Ok
success=$(gui_wait_window_unless "^Success!$" "$BAD|^CD-TEXT$" 60)
gui_wait_still "$success"
gui_screenshot "$OUT/09-success.png"
gui_key_until_gone "$success" Escape
gui_wait_ready "$main"

# ---- the delivered set against the opened one -------------------------------
step "comparing the delivered set with the opened one"
python3 - "$FTP_ROOT/$REMOTE_DIR" "$SET" "$OUT/expected.txt" <<'PY' || gui_fail "the delivered set is not the opened one (see above)"
import os, sys
delivered, opened, expected_file = sys.argv[1:4]
problems = []
names = set(os.listdir(delivered)) if os.path.isdir(delivered) else set()
for name in ["IMAGE.DAT", "PQDESCR", "DDPMS", "DDPID", "CDTEXT.BIN", "MD5-Checksum.md5", "Filetype.txt"]:
    if name not in names:
        problems.append("%s was not delivered (%s)" % (name, sorted(names)))
def read(folder, name):
    with open(os.path.join(folder, name), "rb") as f:
        return f.read()
if not problems:
    if read(delivered, "Filetype.txt") != b"Mastertype: Audio CD":
        problems.append("Filetype.txt holds %r" % read(delivered, "Filetype.txt"))
    image, source = read(delivered, "IMAGE.DAT"), read(opened, "IMAGE.DAT")
    if image[150 * 2352:] != source[150 * 2352:]:
        problems.append("IMAGE.DAT differs from the opened image after its first audio frame "
                        "(%d bytes against %d)" % (len(image), len(source)))
    if read(delivered, "CDTEXT.BIN") != read(opened, "CDTEXT.BIN"):
        problems.append("CDTEXT.BIN is not the opened one byte for byte")
    expected = [l.split() for l in open(expected_file)]
    entries = []
    pq = read(delivered, "PQDESCR")
    mcn = ""
    for at in range(0, len(pq), 64):
        r = pq[at:at + 64].decode("ascii")
        tno, index = r[4:6], r[6:8]
        mm, ss, ff = int(r[10:12]), int(r[12:14]), int(r[14:16])
        frame = (mm * 60 + ss) * 75 + ff
        if tno == "00" and r[32:45].strip():
            mcn = r[32:45].strip()
        if tno.isdigit() and tno != "00":
            entries.append(["track", str(int(tno)), str(int(index)), str(frame), r[20:32].strip() or "-"])
        if tno == "AA" and not any(e[0] == "leadout" for e in entries):
            entries.append(["leadout", str(frame)])
    want_tracks = [e for e in expected if e[0] == "track"]
    got_tracks = [e for e in entries if e[0] == "track"]
    # The frames of every entry, and each track's ISRC.
    def key(e): return (e[1], e[2], e[3])
    if [key(e) for e in got_tracks] != [key(e) for e in want_tracks]:
        problems.append("PQ entries differ:\n    delivered %s\n    opened    %s" % (got_tracks, want_tracks))
    def isrcs(entries):  # each track's ISRC: the first its entries give
        found = {}
        for e in entries:
            if e[4] != "-" and e[1] not in found:
                found[e[1]] = e[4]
        return found
    isrc_got, isrc_want = isrcs(got_tracks), isrcs(want_tracks)
    if isrc_got != isrc_want:
        problems.append("ISRCs differ: %s against %s" % (isrc_got, isrc_want))
    want_mcn = [e[1] for e in expected if e[0] == "mcn"][0]
    ident_mcn = read(delivered, "DDPID")[8:21].decode("ascii").strip()
    if mcn != want_mcn or ident_mcn != want_mcn:
        problems.append("MCN %r (PQ) / %r (DDPID), expected %r" % (mcn, ident_mcn, want_mcn))
    want_leadout = [e[1] for e in expected if e[0] == "leadout"][0]
    got_leadout = [e[1] for e in entries if e[0] == "leadout"]
    if got_leadout != [want_leadout]:
        problems.append("lead-out at %s, expected %s" % (got_leadout, want_leadout))
for p in problems:
    print("  " + p)
sys.exit(1 if problems else 0)
PY

step "quitting"
gui_close_and_wait "$main"
echo "open_ddp: passed"
