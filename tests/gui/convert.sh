#!/usr/bin/env bash
# Files to convert in the real program: Step 1 with a 44.1 kHz 16-bit WAV, a
# 96 kHz 24-bit WAV and a 48 kHz floating-point WAV whose samples go beyond
# full scale. The "Sample Rate Conversion" box lists the two with their
# formats and takes Return as "Convert" (it holds the keyboard focus); Step 3
# finishes the project, the "Clipped Samples" box names the floating-point
# track, the set is uploaded to an FTP server on 127.0.0.1 and the delivered
# image is checked: the 44.1 kHz file's samples as they are, every track as
# long as its file once converted. The program quits through its close button.
set -euo pipefail
PROGRAM="$1"
ARTIFACTS="$2"
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
SERVERS="$HERE/../servers"
source "$HERE/guilib.sh"

OUT="$ARTIFACTS/convert"
gui_prepare "$OUT"
AUDIO="$OUT/audio"
FTP_ROOT="$OUT/ftp-root"
mkdir -p "$AUDIO" "$FTP_ROOT"
step() { echo "convert: $*"; }

# ---- fixtures -----------------------------------------------------------------
sox -n -r 44100 -b 16 -c 2 "$AUDIO/01 cd.wav" synth 4.3 sine 440 sine 660 gain -6 \
  || gui_fail "sox could not make the 44.1 kHz file"
sox -n -r 96000 -b 24 -c 2 "$AUDIO/02 hd.wav" synth 4.5 sine 330 sine 550 gain -6 \
  || gui_fail "sox could not make the 96 kHz file"
# sox cannot write samples beyond full scale; this one is written here:
# 48 kHz 32-bit float, a 220 Hz sine of amplitude 1.5, 4.2 s.
python3 - "$AUDIO/03 hot.wav" <<'EOF' || gui_fail "the floating-point file could not be written"
import math, struct, sys
rate, n = 48000, 48000 * 42 // 10
frames = b"".join(struct.pack("<ff", v, v) for v in (1.5 * math.sin(2 * math.pi * 220 * i / rate) for i in range(n)))
with open(sys.argv[1], "wb") as f:
    f.write(b"RIFF" + struct.pack("<I", 36 + len(frames)) + b"WAVEfmt ")
    f.write(struct.pack("<IHHIIHH", 16, 3, 2, rate, rate * 8, 8, 32))
    f.write(b"data" + struct.pack("<I", len(frames)) + frames)
EOF

# ---- servers -----------------------------------------------------------------
FTP_USER="converter"
FTP_PASSWORD="c0nv3rt"
REMOTE_DIR="proj-96"
gui_start_server ftp "$SERVERS/ftp_server.py" --root "$FTP_ROOT" --user "$FTP_USER" \
  --password "$FTP_PASSWORD" --log "$OUT/ftp.log" --lifetime 150
FTP_PORT="$SERVER_PORT"
gui_start_web_service "$FTP_USER" "$FTP_PASSWORD" "$REMOTE_DIR" "Files received" 150
gui_write_settings \
  "webServiceBase=http://127.0.0.1:$WEB_PORT/zqmutilities/ZQMService.asmx/" \
  "ftpPort=$FTP_PORT" \
  "transferTimeScale=0.2" \
  "preroll=10" "indexoffset=10" "defaultpause=150" "timedisplay=1"

# ---- Step 1 with the files to convert ---------------------------------------------
gui_launch "$PROGRAM" "$AUDIO"
main=$(gui_through_start "Individual Files")
BAD='^(Error!|Warning!|Canceled!|Ready!|Error)$'
step "Step 1"
gui_step1_until_files "$main" "c-7" "p-9"
gui_choose_all_files "$AUDIO"
convert=$(gui_wait_window_unless "^Sample Rate Conversion$" "$BAD" 20)
gui_wait_ready "$convert"
gui_screenshot "$OUT/01-convert-box.png"
gui_key_until_gone "$convert" Return   # Convert
cdtext=$(gui_wait_window_unless "^CD-Text$" "$BAD" 20)
gui_key_until_gone "$cdtext" Return
order=$(gui_wait_window "^Song Order$")
gui_key_until_gone "$order" Escape
gui_wait_ready "$main"
gui_park_pointer
gui_screenshot "$OUT/02-loaded.png"

# ---- Step 3: finish (the clipped track named), upload ----------------------------
step "Step 3"
confirm=$(gui_click_until_window "$main" 831 142 "^Please read before uploading!$")
gui_wait_ready "$confirm"
gui_key_until_gone "$confirm" Return   # Ok
clipped=$(gui_wait_window_unless "^Clipped Samples$" "$BAD" 60)
gui_wait_ready "$clipped"
gui_screenshot "$OUT/03-clipped.png"
gui_key_until_gone "$clipped" Escape
success=$(gui_wait_window_unless "^Success!$" "$BAD" 60)
gui_key_until_gone "$success" Escape
gui_wait_ready "$main"

# ---- the delivered image ---------------------------------------------------------
step "checking the delivered image"
python3 - "$FTP_ROOT/$REMOTE_DIR/IMAGE.DAT" "$AUDIO" <<'EOF' || gui_fail "the delivered image is not right (see above)"
import os, sys, wave
image = open(sys.argv[1], "rb").read()
audio = sys.argv[2]
problems = []
with wave.open(os.path.join(audio, "01 cd.wav"), "rb") as w:
    pcm = w.readframes(w.getnframes())
# Track 1 right behind the 2-second pregap and its 10-frame index offset.
at = (150 + 10) * 2352
if image[at:at + len(pcm)] != pcm:
    problems.append("the 44.1 kHz file's samples are not in the image as they are")
# 4.3 s at 44.1 kHz, 4.5 s at 96 kHz, 4.2 s at 48 kHz: round(n x 44100 / r)
# samples each. Each row as many whole frames as its file has; the pause
# after it (2 s) absorbs its leftover samples; the last one is padded.
lengths = [189630, (432000 * 44100 * 2 + 96000) // (2 * 96000), (201600 * 44100 * 2 + 48000) // (2 * 48000)]
frames = 150 + 3 * 10 + 2 * 150 + sum(n // 588 for n in lengths) + (1 if lengths[-1] % 588 else 0)
if len(image) != frames * 2352:
    problems.append("IMAGE.DAT holds %d bytes, expected %d" % (len(image), frames * 2352))
for p in problems:
    print("  " + p)
sys.exit(1 if problems else 0)
EOF

step "quitting"
gui_close_and_wait "$main"
echo "convert: passed"
