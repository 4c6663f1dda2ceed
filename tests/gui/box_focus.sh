#!/usr/bin/env bash
# Every kind of box and dialog has the keyboard focus when it opens, in the
# real program, whatever had it before: each kind is opened many times in a
# row, after the focus was left in a table cell, in a disc field, in a disc
# field marked invalid (which takes the focus back whenever it loses it) and
# in a menu opened and closed again. The kinds, each by its own way in:
#   the Play warning (no sound device) from a click on Play,
#   "About" from the Help menu,
#   "Audio Settings" from the Tools menu,
#   the folder chooser of "Export Tracks as WAV..." from the Tools menu,
#   the question of a project not uploaded from the window's close button.
# Nothing asks the window manager for the focus: the box must have it by
# itself within 10 s of being drawn, and the key then sent (Return or
# Escape, to wherever the focus is) must answer it. Meant to be run on a
# loaded machine as well (e.g. under ../shared/tools/under-load.sh).
#
#   bash tests/gui/box_focus.sh PROGRAM ARTIFACTS
#
# BOX_FOCUS_ROUNDS (default 1: each kind four times, twenty boxes, within the
# suite's 300 s on a loaded machine): how often each pair of focus and box comes.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/guilib.sh"
gui_begin "$@"
ROUNDS="${BOX_FOCUS_ROUNDS:-1}"

AUDIO="$OUT/audio"
mkdir -p "$AUDIO"
step() { echo "box_focus: $*"; }

sox -n -r 44100 -b 16 -c 2 "$AUDIO/01 First.wav" synth 4 sine 440 gain -9 || gui_fail "sox failed"
sox -n -r 44100 -b 16 -c 2 "$AUDIO/02 Second.wav" synth 4 sine 330 gain -9 || gui_fail "sox failed"
gui_start_web_service u p r ok 600
gui_write_settings "webServiceBase=http://127.0.0.1:$WEB_PORT/zqmutilities/ZQMService.asmx/" \
  "defaultpause=150" "indexoffset=10"
# No sound device: Play warns.
: >"$OUT/no-sound.conf"
export ALSA_CONFIG_PATH="$OUT/no-sound.conf"

gui_launch "$PROGRAM" "$AUDIO"
main=$(gui_through_start "Individual Files")
gui_step1_load_folder "$main" "$AUDIO" "C-7" "P-9"
step "two files loaded"

TITLE_CELL="400 66"; ALBUM_TITLE="831 281"; PLAY="831 212"
MENU_TOOLS=25; MENU_EDIT=62; MENU_HELP=125

# A menu of the menu bar opened (seen open below its title), then the keys.
menu() {  # title-x keys...
  local x="$1" closed
  shift
  closed=$(gui_picture "$main" $((x - 25)) 0 140 70)
  xdotool mousemove --window "$main" "$x" 12 click 1
  gui_wait_changed "$closed" 10 "$main" $((x - 25)) 0 140 70
  xdotool key "$@"
}

# ---- where the focus is left before the box opens ----------------------------------
focus_cell() { gui_click_in "$main" $TITLE_CELL; gui_wait_still "$main"; }
focus_field() {
  gui_click_in "$main" $ALBUM_TITLE
  xdotool key ctrl+a
  gui_type "Album"
  gui_wait_still "$main"
}
# Ω is no CD-Text character: the field is marked and keeps the focus.
focus_invalid_field() {
  gui_click_in "$main" $ALBUM_TITLE
  xdotool key ctrl+a
  gui_type "Ω"
  gui_wait_still "$main"
}
focus_menu() {
  menu "$MENU_EDIT" Escape
  gui_wait_still "$main"
}

# ---- the boxes: how each opens, its name, the key that answers it ------------------
open_warning() { gui_click_in "$main" $PLAY; }
open_about() { menu "$MENU_HELP" Down Down Return; }
open_settings() { menu "$MENU_TOOLS" Down Return; }
open_chooser() { menu "$MENU_TOOLS" Down Down Return; }
open_quit() { gui_close "$main"; }
declare -A NAME=([warning]='^Warning!$' [about]='^About$' [settings]='^Audio Settings$'
                 [chooser]='^Export Tracks as WAV to...$' [quit]='^Warning!$')
declare -A KEY=([warning]=Return [about]=Escape [settings]=Escape [chooser]=Escape [quit]=Escape)

# The box has the keyboard focus by itself, and the key answers it.
check_box() {  # kind focus-before
  local kind="$1" before="$2" box focus i
  box=$(gui_wait_window "${NAME[$kind]}")
  gui_wait_still "$box" 0 0 200 40
  for i in $(seq 1 100); do
    focus=$(xdotool getwindowfocus 2>/dev/null) || focus=""
    [ "$focus" = "$box" ] && break
    [ "$i" = 100 ] && gui_fail "the $kind box ($box), opened with the focus in the $before, has no keyboard focus: it is on $focus ('$(xdotool getwindowname "$focus" 2>/dev/null)')"
    sleep 0.1
  done
  xdotool key "${KEY[$kind]}"
  for i in $(seq 1 100); do
    gui_is_visible "$box" || break
    [ "$i" = 100 ] && gui_fail "the $kind box, opened with the focus in the $before, did not answer ${KEY[$kind]}"
    sleep 0.1
  done
  kill -0 "$GUI_PID" 2>/dev/null || gui_fail "the program ended after the $kind box"
  gui_wait_still "$main"
}

count=0
for round in $(seq 1 "$ROUNDS"); do
  for before in cell field invalid_field menu; do
    for kind in warning about settings chooser quit; do
      "focus_$before"
      "open_$kind"
      check_box "$kind" "${before//_/ }"
      count=$((count + 1))
    done
  done
  step "round $round: $count boxes had the focus and answered"
done

# The field marked invalid got the focus back each time: it is made valid
# again, and the program quits ("Exit" at the question).
focus_field
xdotool key Return
gui_close "$main"
warning=$(gui_wait_window "^Warning!$")
gui_wait_still "$warning"
gui_answer "$warning" second
gui_wait_exit 10
[ "$GUI_STATUS" = 0 ] || gui_fail "the program ended with status $GUI_STATUS"
step "passed: $count boxes"
