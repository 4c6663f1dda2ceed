#!/usr/bin/env bash
# Play on a machine without any sound device says why nothing plays: after
# the start-up warning, a press of Play opens a warning box naming the
# missing output device and where to choose one, instead of doing nothing.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/guilib.sh"
gui_begin "$@"

: >"$OUT/no-sound.conf"
export ALSA_CONFIG_PATH="$OUT/no-sound.conf"
AUDIO="$OUT/audio"
mkdir -p "$AUDIO"
sox -n -r 44100 -b 16 -c 2 "$AUDIO/01 Song.wav" synth 3 sine 440 gain -9 || gui_fail "sox could not make the file"
gui_start_web_service u p r ok 200
gui_write_settings "webServiceBase=http://127.0.0.1:$WEB_PORT/zqmutilities/ZQMService.asmx/" \
  "preroll=10" "indexoffset=10" "defaultpause=150" "timedisplay=1"

gui_launch "$PROGRAM" "$AUDIO"
main=$(gui_through_start "Individual Files")
[ -e "$OUT/start-warning.png" ] || gui_fail "no start-up warning: an output device was opened after all"
gui_step1_load_folder "$main" "$AUDIO" "C-7" "P-9"

# One press of Play: the main window takes input (Step 1 ends with it ready),
# so the click is not lost, and a second box could only come from this one.
PLAY_X=831; PLAY_Y=212
gui_click_in "$main" $PLAY_X $PLAY_Y
warning=$(gui_wait_window "^Warning!$")
gui_wait_still "$warning"
gui_screenshot "$OUT/01-play-warning.png"
gui_key_until_gone "$warning" Return
# One press, one box: once the About box has come and gone through the
# program's queue, a second warning would have shown (and the About box
# asked for while a box is open fails the sync itself).
gui_sync "$main"
if xdotool search --all --onlyvisible --pid "$GUI_PID" --name '^Warning!$' >/dev/null 2>&1; then
  gui_fail "Play showed more than one box"
fi
echo "play_no_device: passed"
