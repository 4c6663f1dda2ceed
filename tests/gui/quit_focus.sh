#!/usr/bin/env bash
# Quitting wherever the keyboard focus or the pointer is in the main window,
# in the real program, each case in a fresh start and each quit both ways
# (the window manager's close, as the close button sends it, and Ctrl+Q):
#   empty project: the table's empty area or a column header clicked, Tab
#     with no rows (from the window's background), each disc field, each step
#     button and transport button,
#     the position slider, the Tools menu left open, a tooltip showing;
#   loaded project (two files; "Exit" at the quit question): the same, and a
#     row's cell clicked, a title cell typed into and not committed, Tab
#     pressed four times.
# Each quit must end the program with status 0, leave the window's place and
# the table's layout in the settings file, and the program's log must hold no
# sanitizer report (scripts/asan.sh runs this script against an
# AddressSanitizer build).
#
#   bash tests/gui/quit_focus.sh PROGRAM ARTIFACTS [CASE-PATTERN]
#
# A pattern (an extended regular expression) runs only the cases whose names
# match it, e.g. "loaded-.*cell".
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/guilib.sh"
gui_begin "$@"
ONLY="${3:-.}"

AUDIO="$OUT/audio"
mkdir -p "$AUDIO"
step() { echo "quit_focus: $*"; }

sox -n -r 44100 -b 16 -c 2 "$AUDIO/01 First.wav" synth 20 sine 440 gain -9 || gui_fail "sox failed"
sox -n -r 44100 -b 16 -c 2 "$AUDIO/02 Second.wav" synth 20 sine 330 gain -9 || gui_fail "sox failed"

# An output that plays (into nothing), so that Play plays.
cat >"$OUT/alsa.conf" <<'EOF'
pcm.!default { type plug slave.pcm "quiet" }
pcm.quiet { type null }
EOF
export ALSA_CONFIG_PATH="$OUT/alsa.conf"

gui_start_web_service u p r ok 600

# Places in the main window (gui_click_in).
TABLE_AREA="300 300"; HEADER="60 18"; TITLE_CELL="400 66"
STEP1="831 42"; STEP2="831 92"; STEP3="831 142"
PREVIOUS="791 212"; PLAY="831 212"; NEXT="871 212"
ALBUM_TITLE="831 281"; PERFORMER="831 311"; SLIDER="200 536"; BACKGROUND="850 450"
TOOLTIP_BG="#EEEEBB"

# ---- one case: a fresh start with its own home -------------------------------------
CASE=""
SETTINGS=""
launch() {  # case project
  CASE="$1"
  gui_prepare "$OUT/$CASE"
  gui_write_settings "webServiceBase=http://127.0.0.1:$WEB_PORT/zqmutilities/ZQMService.asmx/" \
    "defaultpause=150" "indexoffset=10"
  SETTINGS="$GUI_HOME/.config/Zelvo_Plindor/Zelvo_Plindor.settings"
  gui_launch "$PROGRAM" "$AUDIO"
  main=$(gui_through_start "Individual Files")
  if [ "$2" = loaded ]; then
    gui_step1_load_folder "$main" "$AUDIO" "C-7" "P-9"
  fi
}

# ---- what each case does before the quit ------------------------------------------
click() {  # "x y"
  # shellcheck disable=SC2086
  gui_click_in "$main" $1
}
settled() { gui_wait_still "$main"; }
act_table_area() { click "$TABLE_AREA"; settled; }
act_column_header() { click "$HEADER"; settled; }
act_row_cell() { click "$TITLE_CELL"; settled; }
act_typed_cell() { click "$TITLE_CELL"; settled; gui_type "Not committed"; settled; }
# Tab four times from the window's own background (below "Total Length"),
# which the click gives the focus: in a loaded project the focus ends in
# the table's cells.
act_tab() { click "$BACKGROUND"; settled; xdotool key Tab Tab Tab Tab; settled; }
act_album_title() { click "$ALBUM_TITLE"; settled; }
act_performer() { click "$PERFORMER"; settled; }
act_previous() { click "$PREVIOUS"; settled; }
act_play() { click "$PLAY"; settled; }
act_next() { click "$NEXT"; settled; }
act_slider() { click "$SLIDER"; settled; }
# A step button opens its first box or dialog (Step 2 and Step 3 are off in
# an empty project, and a click on them does nothing).
act_step() {  # place
  local before
  before=$(xdotool search --all --onlyvisible --pid "$GUI_PID" --name "." 2>/dev/null | wc -l)
  click "$1"
  more_windows() { [ "$(xdotool search --all --onlyvisible --pid "$GUI_PID" --name "." 2>/dev/null | wc -l)" -gt "$before" ]; }
  if [ "$PROJECT" = loaded ] || [ "$1" = "$STEP1" ]; then
    gui_retry 100 0.1 more_windows || gui_fail "$CASE: the step button opened nothing"
  else
    settled
  fi
}
act_step1() { act_step "$STEP1"; }
act_step2() { act_step "$STEP2"; }
act_step3() { act_step "$STEP3"; }
act_tools_menu() {
  local closed
  gui_activate "$main"
  closed=$(gui_picture "$main" 20 10 90 40)
  xdotool mousemove --window "$main" 20 12 click 1
  gui_until_changed "$closed" 5 "$main" 20 10 90 40 || gui_fail "$CASE: the Tools menu did not open"
}
act_tooltip() {
  # The pointer rests on Step 1 until its tip shows.
  eval "$(xdotool getwindowgeometry --shell "$main")"
  # shellcheck disable=SC2086
  set -- $STEP1
  xdotool mousemove $((X + $1)) $((Y + $2))
  tip_showing() {
    gui_screenshot "$GUI_ART/tip.png"
    [ "$(gui_colour_pixels "$GUI_ART/tip.png" "$TOOLTIP_BG")" -gt 100 ]
  }
  gui_retry 100 0.1 tip_showing || gui_fail "$CASE: no tooltip showed"
}

# ---- the quit, both ways ------------------------------------------------------------
quit() {  # close|ctrl-q
  case "$1" in
    close) gui_close "$main" ;;
    ctrl-q)
      # An open menu keeps the keyboard: the key goes to it as it is.
      [ "$focus" = tools_menu ] || gui_activate "$main" || gui_fail "$CASE: the main window has gone"
      xdotool key ctrl+q ;;
  esac
  if [ "$PROJECT" = loaded ]; then
    local question
    question=$(gui_wait_window "^Warning!$")
    gui_wait_ready "$question"
    gui_answer "$question" second   # Exit
  fi
  gui_wait_exit 20
  if grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error:|pure virtual' "$GUI_ART/program.log"; then
    sed -n '1,60p' "$GUI_ART/program.log" >&2
    gui_fail "$CASE: the program reported a fault (see $GUI_ART/program.log)"
  fi
  [ "$GUI_STATUS" = 0 ] || gui_fail "$CASE: the program ended with status $GUI_STATUS"
  grep -q 'name="lastMainWindowPos" val="[0-9]' "$SETTINGS" \
    || gui_fail "$CASE: the window's place was not stored"
  grep -q '<TABLELAYOUT ' "$SETTINGS" || gui_fail "$CASE: the table's layout was not stored"
}

# ---- the run ---------------------------------------------------------------------------
BOTH="table_area column_header tab album_title performer step1 step2 step3 previous play next slider tools_menu tooltip"
LOADED_ONLY="row_cell typed_cell"
ran=0
for PROJECT in empty loaded; do
  focuses="$BOTH"
  [ "$PROJECT" = loaded ] && focuses="$BOTH $LOADED_ONLY"
  for focus in $focuses; do
    for how in close ctrl-q; do
      name="$PROJECT-${focus//_/-}-$how"
      echo "$name" | grep -qE "$ONLY" || continue
      # A box a step button opened takes the keys: Ctrl+Q is for the main
      # window's own focus states.
      case "$focus-$how" in step?-ctrl-q) [ "$PROJECT" = empty ] && [ "$focus" != step1 ] || continue ;; esac
      step "$name"
      launch "$name" "$PROJECT"
      "act_$focus"
      quit "$how"
      ran=$((ran + 1))
    done
  done
done
[ "$ran" -gt 0 ] || gui_fail "no case matches '$ONLY'"
echo "quit_focus: passed ($ran cases)"
