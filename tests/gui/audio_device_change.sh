#!/usr/bin/env bash
# Another output chosen in Audio Settings while playback is paused: Play
# goes on from where it paused, on the new output, and the clock with it.
# ALSA is given a configuration of its own with two outputs (each converts
# to 16-bit stereo at 44.1 kHz and writes into a named pipe), and each pipe is
# read at the pace of a sound card, so the outputs play in real time; each
# reader counts the frames it was given and those that were not silent. The
# two files' sound is heard once in all: part of it on the first output
# before the pause, the rest on the second. The first output's reader holds
# playback where the pause is sent (it stops reading once it has been given
# a second and a half of sound, and the program's writes wait on the full pipe)
# until the pause has been handled, so playback can never reach its end
# before the pause, however slow the machine.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/guilib.sh"
gui_begin "$@"

AUDIO="$OUT/audio"
mkdir -p "$AUDIO"
SECONDS_EACH=3
for n in 1 2; do
  sox -n -r 44100 -b 16 -c 2 "$AUDIO/0$n Song.wav" synth $SECONDS_EACH sine $((330 * n)) gain -9 \
    || gui_fail "sox could not make the files"
done
TONE_FRAMES=$((2 * SECONDS_EACH * 44100))

# ---- two outputs that play in real time -------------------------------------
output_conf() {  # id description
  cat <<EOF
pcm.$1 {
  type plug
  slave { pcm "$1_pipe" format S16_LE rate 44100 channels 2 }
  hint { show on description "$2" }
}
pcm.$1_pipe {
  type file
  slave.pcm { type null }
  file "$OUT/$1.fifo"
  format "raw"
}
EOF
}
{ output_conf outa "Test output A"; output_conf outb "Test output B"; } >"$OUT/alsa.conf"
export ALSA_CONFIG_PATH="$OUT/alsa.conf"

# Reads a pipe at 44100 frames of 4 bytes a second (again after each writer
# has closed it) and keeps "<frames> <frames not silent>" in the count file.
# While the hold file names a number of frames of sound it has been given
# already, it reads nothing more.
start_reader() {  # id
  mkfifo "$OUT/$1.fifo"
  /usr/bin/python3 - "$OUT/$1.fifo" "$OUT/$1.count" "$OUT/$1.hold" >"$OUT/$1.reader.log" 2>&1 <<'PY' &
import os, sys, time
fifo, count, hold = sys.argv[1:4]
frames = sound = 0

def keep():
    with open(count + ".new", "w") as c:
        c.write("%d %d\n" % (frames, sound))
    os.replace(count + ".new", count)

def holding():
    try:
        with open(hold) as h:
            return sound >= int(h.read().strip())
    except (OSError, ValueError):
        return False

keep()
while True:
    with open(fifo, "rb", buffering=0) as f:
        start, taken, rest = time.monotonic(), 0, b""
        while True:
            if holding():
                while holding():
                    time.sleep(0.02)
                start, taken = time.monotonic(), 0  # the pace goes on from now
            data = f.read(4096)
            if not data:
                break
            data = rest + data
            whole = len(data) - len(data) % 4
            rest = data[whole:]
            words = memoryview(data[:whole]).cast("I")  # one frame each
            frames += len(words)
            sound += sum(1 for w in words if w)
            taken += whole
            keep()
            delay = start + taken / 176400 - time.monotonic()
            if delay > 0:
                time.sleep(delay)
PY
  GUI_SERVER_PIDS+=("$!")
}
start_reader outa
start_reader outb
for id in outa outb; do
  gui_retry 100 0.1 test -e "$OUT/$id.count" || gui_fail "the reader of $id did not start: $(cat "$OUT/$id.reader.log")"
done

frames() { cut -d' ' -f1 "$OUT/$1.count"; }  # id
# The reader of the output stops reading once it has been given that many
# frames of sound, until release_output; the file is replaced whole.
hold_output() {  # id frames
  echo "$2" >"$OUT/$1.hold.new"
  mv -f "$OUT/$1.hold.new" "$OUT/$1.hold"
}
release_output() { rm -f "$OUT/$1.hold"; }  # id
sound() { cut -d' ' -f2 "$OUT/$1.count"; }   # id

# Waits until a count of the output (`frames` it was given, or frames of
# `sound` it played) has grown by at least `frames` since `since` (seconds at
# most).
wait_count() {  # count id since frames seconds
  for _ in $(seq 1 $(($5 * 10))); do
    [ $(($("$1" "$2") - $3)) -ge "$4" ] && return 0
    kill -0 "$GUI_PID" 2>/dev/null || gui_fail "the program ended while $2 was to play"
    sleep 0.1
  done
  gui_fail "output $2 grew by $(($("$1" "$2") - $3)) frames of $1 in $5 s, not $4"
}
wait_frames() { wait_count frames "$@"; }  # id since frames seconds
wait_sound() { wait_count sound "$@"; }    # id since frames seconds
# Waits until the output has been given a second of frames (more than its
# pipe and buffers hold) without any sound: what was played before has all
# come through. Prints the frames of sound it played.
wait_silent() {  # id seconds
  local since before
  since=$(frames "$1")
  before=$(sound "$1")
  for _ in $(seq 1 $(($2 * 10))); do
    if [ "$(sound "$1")" != "$before" ]; then
      since=$(frames "$1")
      before=$(sound "$1")
    elif [ $(($(frames "$1") - since)) -ge 44100 ]; then
      echo "$before"
      return 0
    fi
    kill -0 "$GUI_PID" 2>/dev/null || gui_fail "the program ended while $1 was to fall silent"
    sleep 0.1
  done
  gui_fail "output $1 did not fall silent within $2 s"
}

gui_start_web_service u p r ok 200
gui_write_settings "webServiceBase=http://127.0.0.1:$WEB_PORT/zqmutilities/ZQMService.asmx/" \
  "preroll=10" "indexoffset=10" "defaultpause=150" "timedisplay=1"

gui_launch "$PROGRAM" "$AUDIO"
main=$(gui_through_start "Individual Files")
[ -e "$OUT/start-warning.png" ] && gui_fail "no output was opened at start"
wait_frames outa 0 4410 20   # the first output runs, silent
gui_step1_load_folder "$main" "$AUDIO" "C-7" "P-9"
gui_screenshot "$OUT/01-loaded.png"

PLAY_X=831; PLAY_Y=212
BUTTON="811 199 40 26"
CLOCK="400 514 120 44"
gui_park_pointer
gui_wait_still "$main" $BUTTON
idle_button=$(gui_picture "$main" $BUTTON)

# Play: the first track's sound comes out of the first output and the clock
# moves (it shows whole seconds); playback is held after a second and a half
# of sound. Pause: once Play shows its idle picture again the pause has been
# handled and playback is let go; the output falls silent, the clock holds
# still.
clock=$(gui_picture "$main" $CLOCK)
hold_output outa 66150
gui_click_in "$main" $PLAY_X $PLAY_Y
wait_sound outa 0 66150 20
gui_wait_changed "$clock" 10 "$main" $CLOCK
gui_click_in "$main" $PLAY_X $PLAY_Y
gui_park_pointer
button_idle() { [ "$(gui_picture "$main" $BUTTON)" = "$idle_button" ]; }
gui_retry 100 0.1 button_idle || gui_fail "Play did not pause"
release_output outa
heard_a=$(wait_silent outa 20)
gui_wait_still "$main" $CLOCK
paused_clock=$(gui_picture "$main" $CLOCK)
gui_crop "$main" $CLOCK "$OUT/02-paused-clock.png"

# Tools > Audio Settings (the Tools menu's first item); the second output
# chosen in the list of outputs, whose menu opens below it.
settings=$(gui_open_audio_settings "$main")
gui_wait_ready "$settings"
gui_screenshot "$OUT/03-settings.png"
list=$(gui_picture "$settings" 150 64 250 60)
gui_client_click "$settings" 297 53
gui_wait_changed "$list" 10 "$settings" 150 64 250 60
gui_wait_still "$settings" 150 64 250 60
gui_screenshot "$OUT/04-outputs.png"
gui_client_click "$settings" 243 100   # the second output
frames_b=$(frames outb)
wait_frames outb "$frames_b" 4410 20   # the second output runs
gui_wait_still "$settings"
gui_screenshot "$OUT/05-second-output.png"
gui_key_until_gone "$settings" Escape

# The clock still shows where playback paused. Play: the rest of the sound
# comes out of the second output, from where it paused, to the end.
gui_wait_still "$main" $CLOCK
[ "$(gui_picture "$main" $CLOCK)" = "$paused_clock" ] || gui_fail "the clock moved while the output changed"
sound_a=$(sound outa)
gui_click_in "$main" $PLAY_X $PLAY_Y
gui_park_pointer
wait_sound outb 0 22050 20
gui_wait_changed "$paused_clock" 10 "$main" $CLOCK
gui_screenshot "$OUT/06-playing-on.png"
for _ in $(seq 1 300); do
  [ "$(gui_picture "$main" $BUTTON)" = "$idle_button" ] && break
  kill -0 "$GUI_PID" 2>/dev/null || gui_fail "the program ended while playing"
  sleep 0.1
done
[ "$(gui_picture "$main" $BUTTON)" = "$idle_button" ] || gui_fail "playback did not come to the end"
heard_b=$(wait_silent outb 20)
[ "$(sound outa)" = "$sound_a" ] || gui_fail "the first output played on after it was left"

heard=$((heard_a + heard_b))
echo "audio_device_change: $heard_a frames of sound on the first output, $heard_b on the second, of $TONE_FRAMES"
# The pause's last block fades out and drops the rest of itself (less than
# the output's 512 frames); playing on from anywhere else than where it
# paused would be off by far more (a second went by before the pause).
[ "$heard" -ge $((TONE_FRAMES - 2048)) ] && [ "$heard" -le $((TONE_FRAMES + 2048)) ] \
  || gui_fail "$heard frames of sound were played, not $TONE_FRAMES: playback did not go on from where it paused"
echo "audio_device_change: passed"
