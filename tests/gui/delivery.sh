#!/usr/bin/env bash
# A whole delivery in the real program against a web service and an FTP
# server on 127.0.0.1: Step 1 (identifiers, track spacing, two WAV files),
# Step 3 (finish, folder clearing, upload, CreateActivities), then the
# delivered set is checked on the server's disk and the program quits
# through its close button.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/guilib.sh"
gui_begin "$@"

AUDIO="$OUT/audio"
FTP_ROOT="$OUT/ftp-root"
mkdir -p "$AUDIO" "$FTP_ROOT"
step() { echo "delivery: $*"; }

# ---- fixtures: two short 16-bit 44.1 kHz stereo WAV files -----------------
sox -n -r 44100 -b 16 -c 2 "$AUDIO/01 First.wav" synth 4.21 sine 440 sine 660 gain -6 \
  || gui_fail "sox could not make the first file"
sox -n -r 44100 -b 16 -c 2 "$AUDIO/02 Second.wav" synth 4.6 sine 330 sine 550 gain -6 \
  || gui_fail "sox could not make the second file"

# ---- servers -----------------------------------------------------------------
FTP_USER="zq user"
FTP_PASSWORD='p@ss:w/rd#%&x'
REMOTE_DIR="proj-42"
gui_start_server ftp "$SERVERS/ftp_server.py" --root "$FTP_ROOT" --user "$FTP_USER" \
  --password "$FTP_PASSWORD" --log "$OUT/ftp.log" --lifetime 150
FTP_PORT="$SERVER_PORT"

# One reply serves both calls: VerifyUser reads the account fields,
# CreateActivities the Success element.
SUCCESS_TEXT="Files received and tested"
gui_start_web_service "$FTP_USER" "$FTP_PASSWORD" "$REMOTE_DIR" "$SUCCESS_TEXT" 150

gui_write_settings \
  "webServiceBase=http://127.0.0.1:$WEB_PORT/zqmutilities/ZQMService.asmx/" \
  "ftpPort=$FTP_PORT" \
  "transferTimeScale=0.2" \
  "preroll=10" "indexoffset=10" "defaultpause=150" "timedisplay=1"

# ---- start-up ----------------------------------------------------------------
# The file chooser opens in the program's working folder: the audio folder.
gui_launch "$PROGRAM" "$AUDIO"
main=$(gui_through_start "Individual Files")
gui_screenshot "$OUT/01-main.png"

# The step buttons down the right-hand side and the table, relative to the
# main window, as the pointer reaches them.
STEP_X=831; STEP1_Y=42; STEP2_Y=92; STEP3_Y=142
# The parts compared between states: x y width height within the main window.
declare -A PART=(
  [step2]="$((STEP_X - 50)) $((STEP2_Y - 9)) 100 18"
  [step3]="$((STEP_X - 50)) $((STEP3_Y - 9)) 100 18"
  [table]="10 60 400 60"
)
# One picture of the main window, cut into its parts in one go:
# $OUT/<part>-<state>.ppm (raw pixels: two pictures alike to the pixel are
# alike to the byte).
capture_parts() {  # state
  local part x y w h cuts=()
  eval "$(xdotool getwindowgeometry --shell "$main")"
  for part in "${!PART[@]}"; do
    read -r x y w h <<<"${PART[$part]}"
    rm -f "$OUT/$part-$1.ppm"
    cuts+=( "(" +clone -crop "${w}x${h}+$x+$y" +repage -write "$OUT/$part-$1.ppm" +delete ")" )
  done
  import -window root -crop "${WIDTH}x${HEIGHT}+$X+$Y" +repage ppm:- | convert ppm:- "${cuts[@]}" null:
  for part in "${!PART[@]}"; do
    [ -s "$OUT/$part-$1.ppm" ] || gui_fail "no picture of $part could be taken"
  done
}
# Whether each part, as it shows now (kept as the state given), is alike to
# its picture in an earlier state in every pixel (same) or not (other). The
# first that is not as asked is left in FAILED_PART.
parts_are() {  # state part:same|other:earlier-state...
  local state="$1" spec part how earlier
  shift
  capture_parts "$state"
  for spec in "$@"; do
    IFS=: read -r part how earlier <<<"$spec"
    FAILED_PART="$spec"
    if cmp -s "$OUT/$part-$earlier.ppm" "$OUT/$part-$state.ppm"; then
      [ "$how" = same ] || return 1
    else
      [ "$how" = other ] || return 1
    fi
  done
  FAILED_PART=""
}
# What a part that does not show as it must means, by state.
declare -A FAILURE=(
  ["loaded step2:other:empty"]="Step 2 looks the same after loading the files"
  ["loaded step3:other:empty"]="Step 3 looks the same after loading the files"
  ["loaded table:other:empty"]="the table looks the same after loading the files"
  ["uploaded step3:same:empty"]="Step 3 is not disabled after the upload"
  ["uploaded step2:other:loaded"]="Step 2 did not change to Make Changes"
  ["uploaded step2:other:empty"]="Step 2 looks as it did at the start after the upload"
)
# Waits up to 15 s until the parts show as they must, then for the main
# window to hold still, and checks once more on the settled picture (a box
# that has just gone may leave a part half drawn for a moment).
expect_parts() {  # state part:same|other:earlier-state...
  local end=$((SECONDS + 15))
  until parts_are "$@"; do
    [ "$SECONDS" -lt "$end" ] || gui_fail "${FAILURE[$1 $FAILED_PART]:-$1: $FAILED_PART}"
    sleep 0.1
  done
  gui_wait_still "$main"
  parts_are "$@" || gui_fail "${FAILURE[$1 $FAILED_PART]:-$1: $FAILED_PART} (once the window had settled)"
}
# At the start Step 2 ("Burn Test CD") and Step 3 ("Upload") are disabled
# and the table is empty: the pictures the later states are compared with.
gui_park_pointer
gui_wait_still "$main"
capture_parts empty

# ---- Step 1: identifiers --------------------------------------------------
# Boxes that mean something went wrong while waiting for the next step.
BAD='^(Error!|Warning!|Canceled!|Ready!|Error)$'
step "Step 1"
client=$(gui_click_until_window "$main" $STEP_X $STEP1_Y "^Client Information$")
gui_wait_ready "$client"
gui_screenshot "$OUT/02-client.png"
# Typed with blanks around and in lower case: sent trimmed, upper-cased and
# percent-encoded.
gui_click_in "$client" 218 140
gui_type " c&7 x "
gui_click_in "$client" 218 189
gui_type " q-12/b "
gui_wait_still "$client"   # the typed text drawn
gui_screenshot "$OUT/03-client-filled.png"
gui_key_until_gone "$client" Return
important=$(gui_wait_window_unless "^Important!$" "$BAD" 30)
gui_wait_still "$important"
gui_screenshot "$OUT/04-important.png"
grep -q 'VerifyUser?customerID=C%267%20X&projectID=Q-12%2FB ' "$OUT/web.log" \
  || gui_fail "VerifyUser was not sent as expected: $(cat "$OUT/web.log")"
gui_key_until_gone "$important" Escape
spacing=$(gui_wait_window "^Track spacing$")
gui_wait_ready "$spacing"
gui_screenshot "$OUT/05-spacing.png"
gui_click_button "$spacing" "Ok"
gui_choose_all_files "$AUDIO"
cdtext=$(gui_wait_window_unless "^CD-Text$" "$BAD" 20)
gui_key_until_gone "$cdtext" Return   # Yes: the file names become the titles
order=$(gui_wait_window "^Song Order$")
gui_key_until_gone "$order" Escape
gui_wait_ready "$main"
gui_park_pointer
# Loaded: Step 2 and Step 3 enabled, the two tracks in the table.
expect_parts loaded step2:other:empty step3:other:empty table:other:empty
gui_screenshot "$OUT/07-loaded.png"

# ---- Step 3: finish, upload, CreateActivities ------------------------------
step "Step 3"
confirm=$(gui_click_until_window "$main" $STEP_X $STEP3_Y "^Please read before uploading!$")
gui_wait_ready "$confirm"
gui_screenshot "$OUT/08-confirm.png"
gui_key_until_gone "$confirm" Return   # Ok
success=$(gui_wait_window_unless "^Success!$" "$BAD" 60)
gui_wait_still "$success"
gui_screenshot "$OUT/09-success.png"
gui_key_until_gone "$success" Escape
gui_wait_ready "$main"
gui_park_pointer
# Delivered: Step 3 disabled again, exactly as at the start; Step 2 reads
# "Make Changes", unlike both its earlier pictures ("Burn Test CD").
expect_parts uploaded step3:same:empty step2:other:loaded step2:other:empty
gui_screenshot "$OUT/10-uploaded.png"

# ---- what was sent and what the server holds -------------------------------
step "checking the delivered set"
grep -q 'CreateActivities?customerID=C-7&projectID=P-9 ' "$OUT/web.log" \
  || gui_fail "CreateActivities was not sent with the service's identifiers: $(cat "$OUT/web.log")"
if grep -qF -- "$FTP_PASSWORD" "$OUT/program.log"; then gui_fail "the program printed the FTP password"; fi
python3 - "$FTP_ROOT/$REMOTE_DIR" "$AUDIO/01 First.wav" "$AUDIO/02 Second.wav" <<'EOF' \
  || gui_fail "the delivered set is not right (see above)"
import hashlib, os, sys, wave
folder, sources = sys.argv[1], sys.argv[2:]
problems = []
expected = {"IMAGE.DAT", "PQDESCR", "DDPMS", "DDPID", "MD5-Checksum.md5", "Filetype.txt", "CDTEXT.BIN"}
present = set(os.listdir(folder)) if os.path.isdir(folder) else set()
if present != expected:
    problems.append("remote folder holds %s, expected %s" % (sorted(present), sorted(expected)))

def md5(name):
    with open(os.path.join(folder, name), "rb") as f:
        return hashlib.md5(f.read()).hexdigest()

# Every line of the list matches the delivered file: the control files
# arrive deciphered, so their digests are those of the plain text.
if "MD5-Checksum.md5" in present:
    listed = {}
    raw = open(os.path.join(folder, "MD5-Checksum.md5"), "rb").read().decode("ascii")
    for line in raw.split("\r\n"):
        if line:
            digest, name = line.split(" *", 1)
            listed[name] = digest
    for name in sorted(expected - {"MD5-Checksum.md5", "Filetype.txt"}):
        if name not in listed:
            problems.append("%s is not in the MD5 list" % name)
    for name, digest in sorted(listed.items()):
        if name not in present:
            problems.append("%s is listed but was not delivered" % name)
        elif md5(name) != digest:
            problems.append("%s does not match its MD5 line (listed %s, file %s)" % (name, digest, md5(name)))

if "Filetype.txt" in present:
    text = open(os.path.join(folder, "Filetype.txt"), "rb").read()
    if text != b"Mastertype: Individual Files":
        problems.append("Filetype.txt holds %r" % text)

# Each source's samples appear unchanged and in order; the pregap, the
# pauses and the rest of the image are silence.
if "IMAGE.DAT" in present:
    image = open(os.path.join(folder, "IMAGE.DAT"), "rb").read()
    if len(image) % 2352:
        problems.append("IMAGE.DAT is %d bytes, not whole sectors" % len(image))
    end = 0
    for source in sources:
        with wave.open(source, "rb") as w:
            pcm = w.readframes(w.getnframes())
        at = image.find(pcm, end)
        if at < 0:
            problems.append("the samples of %s are not in IMAGE.DAT" % os.path.basename(source))
            continue
        if image[end:at].strip(b"\0"):
            problems.append("the gap before %s is not silence" % os.path.basename(source))
        end = at + len(pcm)
    if image[end:].strip(b"\0"):
        problems.append("IMAGE.DAT after the last track is not silence")

for p in problems:
    print("  " + p)
sys.exit(1 if problems else 0)
EOF

# ---- quit: after an upload the close button asks nothing -------------------
step "quitting"
gui_close_and_wait "$main"
echo "delivery: passed"
