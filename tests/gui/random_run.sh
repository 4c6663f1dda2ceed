#!/usr/bin/env bash
# A random run of the real program, as a person trying everything at once
# would use it: for each seed a fresh start (the master type and whether a
# sound output opens follow from the seed), a project loaded (two WAV files
# through Step 1, or a CD copied from a virtual reader), then a seeded
# sequence of actions, a new one every fifth to half a second, without waiting for the
# program between them: clicks, double and right clicks and drags in the
# table, keys (Tab, arrows, Delete, Return, Escape, Ctrl+Z/Y/A/C/V/X, space),
# words typed into cells and fields, the Edit, Tools (Audio Settings, Export
# Tracks as WAV..., PQ Sheet...) and Help menus, Play,
# Stop, Previous, Next and the position slider, and the three steps, which
# open the modal loops: the file chooser, the Copy CD and Burn CD dialogs (a
# virtual recorder with a blank CD-RW), the finish ("Please wait..."), the
# web service's and the upload's "Transfer Progress" (the test web service
# and FTP server of tests/servers, both a little slow). Whatever box or
# dialog is on top gets the actions that suit it: Escape, Return, its
# buttons, its close button, a click, a word, Start in the disc dialogs.
# Then every box is closed and the main window too. Each seed must end with
# exit status 0, no sanitizer report in the program's log and the settings
# file written (scripts/asan.sh runs this against the AddressSanitizer
# build).
#
#   bash tests/gui/random_run.sh PROGRAM ARTIFACTS
#
# RANDOM_RUN_SEEDS (default "1"; RANDOM_RUN_SEED is the same for one seed):
# the seeds, run one after the other. RANDOM_RUN_ACTIONS (default 250): the
# actions of each. Each seed's actions are written, one a line, to
# ARTIFACTS/random_run/seed-N/actions.txt, and a failing seed prints them;
# RANDOM_RUN_REPLAY=<that file> replays them in the same setup, line by line
# (the program's timing may differ from the first run: an action meant for
# a box that has not opened yet goes to the window that is on top).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/guilib.sh"

REPLAY="${RANDOM_RUN_REPLAY:-}"
[ -z "$REPLAY" ] || REPLAY="$(realpath "$REPLAY")"
SEEDS="${RANDOM_RUN_SEEDS:-${RANDOM_RUN_SEED:-1}}"
COUNT="${RANDOM_RUN_ACTIONS:-250}"
if [ -n "$REPLAY" ]; then
  [ -f "$REPLAY" ] || { echo "no action list $REPLAY" >&2; exit 2; }
  SEEDS=$(sed -n 's/^# seed \([0-9]*\).*/\1/p' "$REPLAY" | head -n 1)
  [ -n "$SEEDS" ] || { echo "$REPLAY names no seed" >&2; exit 2; }
fi
gui_begin "$@"
# Leaks the framework keeps on purpose are not reported (as scripts/asan.sh).
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$HERE/../asan/lsan.supp}"

AUDIO="$OUT/audio"
READER="$OUT/reader"
WRITER="$OUT/writer"
FTP_ROOT="$OUT/ftp-root"
mkdir -p "$AUDIO" "$WRITER" "$FTP_ROOT"
say() { echo "random_run: $*"; }

# ---- fixtures -------------------------------------------------------------------
sox -n -r 44100 -b 16 -c 2 "$AUDIO/01 First.wav" synth 5.3 sine 440 gain -9 || gui_fail "sox failed"
sox -n -r 44100 -b 16 -c 2 "$AUDIO/02 Second.wav" synth 4.6 sine 330 gain -9 || gui_fail "sox failed"
# A pressed CD of three short tracks in a quick reader.
cat >"$OUT/disc.json" <<'JSON'
{"mcn": "4006381333931", "title": "Copied Album", "performer": "The Band", "drive": {"readKBps": 3000},
 "tracks": [{"length": 450, "isrc": "USABC2400001", "title": "First Song", "performer": "Ann"},
            {"length": 375, "pregap": 75, "isrc": "USABC2400002", "title": "Second Song", "performer": "Bob"},
            {"length": 400, "indexes": [150], "title": "Third Song", "performer": "Cy"}]}
JSON
python3 "$HERE/../support/make_disc.py" "$READER" "$OUT/disc.json" || gui_fail "the disc could not be made"
# A DDP image set made elsewhere (three tracks of a few seconds, CD-TEXT in
# two languages), and a folder for the tracks exported as WAV.
python3 "$HERE/make_ddp_set.py" "$OUT/ddp-set" --seconds 3 >/dev/null || gui_fail "the DDP set could not be made"
EXPORTS="$OUT/exports"
mkdir -p "$EXPORTS"
# A quick recorder with a blank CD-RW (a fresh one for each seed).
gui_virtual_writer "$OUT/blank-writer.json" cd-rw '"writeKBps":2000'
# No sound device at all, or one that plays into nothing.
: >"$OUT/no-sound.conf"
cat >"$OUT/null-sound.conf" <<'EOF'
pcm.!default { type plug slave.pcm "quiet" }
pcm.quiet { type null }
EOF

# ---- servers: the web service answers after a moment, the FTP server is slow ------
FTP_USER="monkey"
FTP_PASSWORD="random-7"
gui_start_server ftp "$SERVERS/ftp_server.py" --root "$FTP_ROOT" --user "$FTP_USER" \
  --password "$FTP_PASSWORD" --log "$OUT/ftp.log" --lifetime 3600 --throttle 400000
FTP_PORT="$SERVER_PORT"
gui_start_web_service "$FTP_USER" "$FTP_PASSWORD" "proj-r" Received 3600
python3 - "$OUT/reply.json" <<'PY'
import json, sys
d = json.load(open(sys.argv[1]))
d["delay"] = 0.7
json.dump(d, open(sys.argv[1], "w"))
PY

# ---- the seeded choices ---------------------------------------------------------------
# Bash's own generator, seeded: R and C are set in this shell (never in a
# subshell, which would not move it on).
rnd() { if [ "$1" -gt 0 ]; then R=$((RANDOM % $1)); else R=0; fi; }
# One name of "name:weight ...", by weight.
choose() {
  local total=0 spec at
  for spec; do total=$((total + ${spec##*:})); done
  rnd "$total"; at=$R
  for spec; do
    at=$((at - ${spec##*:}))
    if [ "$at" -lt 0 ]; then C="${spec%:*}"; return 0; fi
  done
}
WORDS=(Intro a Ballad "x" 12 Café "Ünï" Ω "B-Side" "ab/cd" 0 "99" "Night" "Tëst" "ZZZZZZZZZZZZZZZZ" "-" "1:30")
KEYS=(Tab shift+Tab Up Down Left Right Delete BackSpace Return Escape space ctrl+z ctrl+y ctrl+shift+z
      ctrl+a ctrl+c ctrl+v ctrl+x Home End Page_Down Page_Up)
word() { rnd ${#WORDS[@]}; W="${WORDS[$R]}"; }
anykey() { rnd ${#KEYS[@]}; K="${KEYS[$R]}"; }

# Places in the main window (as gui_click_in takes them): the table's rows
# are 22 pixels high from y = 33, 660 wide; the steps, the transport and the
# disc fields down the right; the menu bar's titles at y = 12.
ROW0=33; ROWH=22
STEP_X=831; STEP1_Y=42; STEP2_Y=92; STEP3_Y=142
FIELD_YS=(281 311 341)   # album title, performer, MCN
MENU_TOOLS=20; MENU_EDIT=62; MENU_HELP=110

# The next action, into A (its words); later steps of a compound one wait in
# QUEUE (one action a line).
QUEUE=()
next_main() {
  local x y
  choose cell:14 dclick:7 rclick:5 drag:6 key:20 type:6 field:5 header:2 edit:5 tools:2 about:2 \
         play:7 prevnext:2 slider:2 step1:4 step2:4 step3:4 background:2
  case "$C" in
    cell) rnd 640; x=$((10 + R)); rnd $((ROWH * 8)); A=(click main "$x" $((ROW0 + R))) ;;
    dclick)
      rnd 640; x=$((10 + R)); rnd $((ROWH * 6)); A=(dclick main "$x" $((ROW0 + R)))
      word; QUEUE+=("type $W")
      choose Return:2 Tab:1 Escape:1; QUEUE+=("key $C") ;;
    rclick)
      rnd 640; x=$((10 + R)); rnd $((ROWH * 6)); A=(rclick main "$x" $((ROW0 + R)))
      choose Escape:2 "Down Return":2 "Down Down Return":1; QUEUE+=("key $C") ;;
    drag)
      rnd 500; x=$((60 + R)); rnd $((ROWH * 6)); y=$((ROW0 + R)); rnd $((ROWH * 7))
      A=(drag main "$x" "$y" "$x" $((ROW0 + R))) ;;
    key) anykey; A=(key "$K") ;;
    type) word; A=(type "$W") ;;
    field)
      rnd 3; A=(click main "$STEP_X" "${FIELD_YS[$R]}")
      word; QUEUE+=("type $W")
      choose Return:2 Tab:1 Escape:1; QUEUE+=("key $C") ;;
    header) rnd 640; A=(click main $((10 + R)) 18) ;;
    edit) choose "Down Return":3 "Down Down Return":2 Escape:1; A=(menu "$MENU_EDIT" $C) ;;
    # Audio Settings, Export Tracks as WAV..., PQ Sheet...
    tools) choose "Down Return":2 "Down Down Return":1 "Down Down Down Return":1; A=(menu "$MENU_TOOLS" $C) ;;
    about) A=(menu "$MENU_HELP" Down Down Return) ;;   # Instructions would open a web page
    play) A=(click main 831 212) ;;
    prevnext) choose 791:1 871:1; A=(click main "$C" 212) ;;
    slider) rnd 360; A=(click main $((20 + R)) 536) ;;
    step1) A=(click main "$STEP_X" "$STEP1_Y") ;;
    step2) A=(click main "$STEP_X" "$STEP2_Y") ;;
    step3) A=(click main "$STEP_X" "$STEP3_Y") ;;
    background) A=(click main 850 450) ;;
  esac
}

# Actions for the box or dialog on top (TOP, named TOP_NAME).
next_box() {
  top_size
  case "$TOP_NAME" in
    "Open one or more files...") choose esc:30 choose:40 close:10 click:10 type:10 ;;
    "Copy CD"|"Burn CD") choose start:30 esc:30 close:15 click:15 pause:10 ;;
    "Please wait...") choose pause:70 centre:30 ;;
    "Transfer Progress") choose pause:50 esc:50 ;;
    "Audio Settings"|"About") choose esc:60 close:30 click:10 ;;
    # The folder for the exported tracks: mostly chosen.
    "Export Tracks as WAV to...") choose choose:60 esc:30 close:10 ;;
    # The export's and the level measurement's progress (Stop, Escape), and
    # the question whether to open the saved sheet (never Return: "Yes"
    # would start a viewer).
    "Export Tracks as WAV..."|"PQ Sheet") choose pause:40 esc:35 centre:25 ;;
    # Where the PQ sheet goes: mostly saved under the name offered.
    "Save PQ Sheet as...") choose choose:50 esc:40 close:10 ;;
    # The set to open.
    "Open DDP Image Set...") choose choose:60 esc:30 close:10 ;;
    # The identifiers (filled in from before): mostly on to the Copy CD
    # dialog or the file chooser.
    "Client Information") choose return:50 esc:15 first:10 type:10 second:5 click:5 close:5 ;;
    # The question before an upload: mostly on to the upload.
    "Please read before uploading!") choose return:50 first:15 esc:15 second:10 click:5 close:5 ;;
    *) choose esc:30 return:20 first:10 second:10 centre:10 tab:5 type:5 click:5 close:5 ;;
  esac
  case "$C" in
    esc) A=(bkey Escape) ;;
    return) A=(bkey Return) ;;
    tab) A=(bkey Tab) ;;
    type) word; A=(btype "$W") ;;
    first) A=(bclick $((TW / 2 - 52)) $((TH - 32))) ;;
    second) A=(bclick $((TW / 2 + 52)) $((TH - 32))) ;;
    centre) A=(bclick $((TW / 2)) $((TH - 32))) ;;
    click) rnd "$TW"; local x=$R; rnd "$TH"; A=(bclick "$x" "$R") ;;
    close) A=(bclose) ;;
    choose) A=(choose) ;;
    pause) A=(pause) ;;
    start) if [ "$TOP_NAME" = "Copy CD" ]; then A=(bstart 99 248); else A=(bstart 99 308); fi ;;
  esac
}

# ---- carrying an action out -------------------------------------------------------------
# Main-window places are relative to the main window, box places to the
# window on top. Nothing waits for the program, except a menu for its title's
# click (bounded) and a window for the keyboard before a key meant for it.
main_at() {  # x y -> PX PY on the screen (the main window stays where it is)
  PX=$((MX + $1)); PY=$((MY + $2))
}
top_at() {  # x y
  eval "$(xdotool getwindowgeometry --shell "$TOP" 2>/dev/null)" || true
  PX=$((X + $1)); PY=$((Y + $2))
}
act() {
  local before
  case "$1" in
    click) main_at "$3" "$4"; xdotool mousemove "$PX" "$PY" click 1 ;;
    dclick) main_at "$3" "$4"; xdotool mousemove "$PX" "$PY" click --repeat 2 --delay 60 1 ;;
    rclick) main_at "$3" "$4"; xdotool mousemove "$PX" "$PY" click 3 ;;
    drag)
      main_at "$3" "$4"
      local x0=$PX y0=$PY
      main_at "$5" "$6"
      xdotool mousemove "$x0" "$y0" mousedown 1 mousemove "$x0" $((y0 + 5)) sleep 0.03 \
        mousemove $(((x0 + PX) / 2)) $(((y0 + PY) / 2)) sleep 0.03 mousemove "$PX" "$PY" sleep 0.03 mouseup 1 ;;
    key) shift; xdotool key "$@" ;;
    type) shift; xdotool type --delay 15 -- "$*" ;;
    menu)
      # The keys go in once the menu shows open below its title.
      local x="$2"
      before=$(gui_picture "$main" "$x" 10 90 40)
      xdotool mousemove --window "$main" "$x" 12 click 1
      shift 2
      if gui_until_changed "$before" 3 "$main" "$x" 10 90 40; then xdotool key "$@"; fi ;;
    bkey) focus_top; xdotool key "$2" ;;
    btype) shift; focus_top; xdotool type --delay 15 -- "$*" ;;
    bclick) top_at "$2" "$3"; xdotool mousemove "$PX" "$PY" click 1 ;;
    bstart) gui_client_origin "$TOP"; xdotool mousemove $((CX + $2)) $((CY + $3)) click 1 ;;
    bclose) gui_close "$TOP" 2>/dev/null || true ;;
    choose)
      case "$TOP_NAME" in
        "Open one or more files...") choose_files ;;
        "Export Tracks as WAV to...") choose_folder "$EXPORTS" ;;
        "Open DDP Image Set...") choose_folder "$OUT/ddp-set" ;;
        "Save PQ Sheet as...") choose_save ;;
      esac ;;
    pause) sleep 0.3 ;;
    *) gui_fail "unknown action: $*" ;;
  esac
}

# In the file chooser on top: every file of the audio folder, as
# gui_choose_all_files picks them, except that the list may show that folder
# already (the chooser opens where the last files came from), so its picture
# need not change; one the chooser does not take is left to later actions.
choose_files() {
  local chooser="$TOP"
  eval "$(xdotool getwindowgeometry --shell "$chooser" 2>/dev/null)" || return 0
  gui_click_in "$chooser" 266 61
  xdotool key ctrl+a
  gui_type "$AUDIO"
  xdotool key Return
  gui_wait_still "$chooser" 10 80 $((WIDTH - 20)) 200
  for _ in 1 2 3; do
    gui_click_in "$chooser" 94 93
    xdotool key shift+End
    gui_click_in "$chooser" $((WIDTH - 57)) $((HEIGHT - 24))   # Open
    gui_retry 20 0.1 eval '! gui_is_visible "$chooser"' && return 0
  done
  return 0
}

# In a folder chooser on top: the folder typed into its path box (Return
# shows it), then Open, which with no file named chooses the folder shown.
choose_folder() {
  local chooser="$TOP"
  eval "$(xdotool getwindowgeometry --shell "$chooser" 2>/dev/null)" || return 0
  gui_click_in "$chooser" 266 61
  xdotool key ctrl+a
  gui_type "$1"
  xdotool key Return
  gui_wait_still "$chooser" 10 80 $((WIDTH - 20)) 200
  gui_click_in "$chooser" $((WIDTH - 57)) $((HEIGHT - 24))   # Open
}
# In the chooser of where to save: Save, under the name and in the folder
# offered (an existing sheet is replaced after the chooser's own question).
choose_save() {
  eval "$(xdotool getwindowgeometry --shell "$TOP" 2>/dev/null)" || return 0
  gui_click_in "$TOP" $((WIDTH - 57)) $((HEIGHT - 24))   # Save
}

# The keyboard goes to the window on top by itself: a box or dialog takes
# the focus when it opens, and takes it back when a click on the window
# behind it took it away. Nothing here asks the window manager for it; a
# box still on top without the focus 10 s after a key was meant for it
# fails the seed (the key would go to the window behind it, or nowhere).
focus_top() {
  local i
  for i in $(seq 1 100); do
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$TOP" ] && return 0
    gui_is_visible "$TOP" || return 0
    [ "$(gui_top_window)" = "$TOP" ] || return 0
    sleep 0.1
  done
  no_focus "'$TOP_NAME' is on top without the keyboard focus"
}
no_focus() {
  local f
  f=$(xdotool getwindowfocus 2>/dev/null) || f="none"
  echo "random_run: the focus is on $f ('$(xdotool getwindowname "$f" 2>/dev/null)'), the active window $(xdotool getactivewindow 2>/dev/null)" >&2
  gui_report_state
  gui_fail "seed $SEED: $*"
}

# The window on top now, TOP, and its name, TOP_NAME. The first picture of
# each kind of box goes to the artifacts (box-<name>.png).
declare -A SEEN=()
look() {
  TOP=$(gui_top_window)
  [ -n "$TOP" ] || TOP="$main"
  if [ "$TOP" = "$main" ]; then TOP_NAME="main"; return 0; fi
  TOP_NAME=$(xdotool getwindowname "$TOP" 2>/dev/null) || TOP_NAME=""
  # (A window that has just gone has no name.)
  if [ -n "$TOP_NAME" ] && [ -z "${SEEN[$TOP_NAME]:-}" ]; then
    SEEN[$TOP_NAME]=1
    # From the screen (a capture of the window itself can wait for good
    # on a window that goes meanwhile).
    eval "$(xdotool getwindowgeometry --shell "$TOP" 2>/dev/null)" || true
    timeout 10 import -window root -crop "${WIDTH}x${HEIGHT}+$X+$Y" +repage \
      "$GUI_ART/box-${TOP_NAME//[^A-Za-z0-9]/_}.png" 2>/dev/null || true
  fi
}
# The size of the window on top: TW x TH.
top_size() {
  WIDTH=0; HEIGHT=0
  eval "$(xdotool getwindowgeometry --shell "$TOP" 2>/dev/null)" || true
  TW=$WIDTH; TH=$HEIGHT
}

# ---- one seed ------------------------------------------------------------------------------
SEED=""
ACTIONS=""
DONE=0
report_failure() {
  local status=$?
  if [ "$status" != 0 ] && [ -n "$ACTIONS" ]; then
    {
      echo "random_run: seed $SEED FAILED after $DONE actions (master type: $MASTER, sound: $SOUND)"
      if grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$GUI_ART/program.log" 2>/dev/null; then
        grep -m1 -A40 -E 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$GUI_ART/program.log"
      fi
      echo "random_run: the program's log: $GUI_ART/program.log"
      echo "random_run: the actions ($ACTIONS):"
      cat "$ACTIONS"
      echo "random_run: replay: RANDOM_RUN_REPLAY=$ACTIONS bash $HERE/random_run.sh $PROGRAM <artifacts>"
    } >&2
  fi
  gui_cleanup
  return "$status"
}

# The program ended by itself in the middle of the run: how.
ended_early() {
  local status=0 how
  wait "$GUI_PID" || status=$?
  GUI_PID=""
  how="status $status"
  [ "$status" -gt 128 ] && how="signal $((status - 128)) ($(kill -l $((status - 128)) 2>/dev/null || true))"
  gui_fail "seed $SEED: the program ended by itself during the run, with $how"
}

sanitizer_report() {
  grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$GUI_ART/program.log"
}

# Closes whatever box or dialog is open, the newest first: a job's window is
# given Escape and time to end; a box Escape, then Return, then its buttons.
close_boxes() {
  local end=$((SECONDS + 90)) tries=0 last=""
  while :; do
    kill -0 "$GUI_PID" 2>/dev/null || gui_fail "seed $SEED: the program ended while its boxes were being closed"
    look
    [ "$TOP" = "$main" ] && return 0
    [ "$SECONDS" -lt "$end" ] || { gui_report_state; gui_fail "seed $SEED: a box would not close: '$TOP_NAME'"; }
    if [ "$TOP" = "$last" ]; then tries=$((tries + 1)); else tries=0; last="$TOP"; fi
    top_size
    case "$TOP_NAME" in
      "Please wait..."|"Transfer Progress"|"Copy CD"|"Burn CD")
        if [ $((tries % 10)) = 0 ]; then act bkey Escape; fi ;;
      "Open one or more files...")
        act bkey Escape ;;
      *)
        case $((tries % 6)) in
          0|1) act bkey Escape ;;
          2) act bkey Return ;;
          3) act bclick $((TW / 2)) $((TH - 32)) ;;
          4) act bclick $((TW / 2 - 52)) $((TH - 32)) ;;
          5) act bclick $((TW / 2 + 52)) $((TH - 32)) ;;
        esac ;;
    esac
    # The box goes, or another comes: a sign the program has taken the key.
    for _ in $(seq 1 10); do
      gui_is_visible "$TOP" || break
      [ "$(gui_top_window)" = "$TOP" ] || break
      sleep 0.1
    done
  done
}

# The main window's close; "Exit" at the question of a project not uploaded.
close_program() {
  local end=$((SECONDS + 60)) asked=0
  gui_close "$main"
  while kill -0 "$GUI_PID" 2>/dev/null; do
    [ "$SECONDS" -lt "$end" ] || { gui_report_state; gui_fail "seed $SEED: the program did not quit"; }
    look
    if [ "$TOP" != "$main" ] && [ -n "$TOP" ]; then
      if [ "$TOP_NAME" = "Warning!" ] && [ "$asked" = 0 ]; then
        # Clicked once drawn: a click needs no keyboard focus.
        gui_wait_still "$TOP"
        gui_answer "$TOP" second   # Exit
        asked=1
        continue
      fi
      close_boxes
      asked=0
      gui_is_visible "$main" && gui_close "$main"
      continue
    fi
    sleep 0.1
  done
  gui_wait_exit 10
}

# Step 1 of a "DDP Image Set" master: the identifiers, the set's folder in
# the chooser, the verification, the box of what the set holds.
open_ddp_set() {  # main-window
  local bad='^(Error!|Warning!|Canceled!|Ready!|Error)$' client found
  client=$(gui_click_until_window "$1" "$STEP_X" "$STEP1_Y" "^Client Information$")
  gui_wait_ready "$client"
  gui_click_in "$client" 218 140
  gui_type "C-7"
  gui_click_in "$client" 218 189
  gui_type "P-9"
  gui_key_until_gone "$client" Return
  TOP=$(gui_wait_window "^Open DDP Image Set...$")
  gui_wait_ready "$TOP"
  for _ in 1 2 3; do
    choose_folder "$OUT/ddp-set"
    gui_retry 30 0.1 eval '! gui_is_visible "$TOP"' && break
  done
  found=$(gui_wait_window_unless "^DDP Image Set$" "$bad" 60)
  gui_wait_still "$found"
  gui_key_until_gone "$found" Return
}

run_seed() {
  SEED="$1"
  # The seed's setting: odd seeds copy a CD ("Audio CD"), seeds 2, 6, 10,
  # ... open a DDP image set, the others load files; every second pair opens
  # a sound output that plays into nothing.
  if [ $((SEED % 2)) = 1 ]; then MASTER="Audio CD"
  elif [ $((SEED % 4)) = 2 ]; then MASTER="DDP Image Set"
  else MASTER="Individual Files"; fi
  if [ $((SEED / 2 % 2)) = 1 ]; then SOUND=null; else SOUND=none; fi
  say "seed $SEED ($MASTER, sound output: $SOUND)"
  gui_prepare "$OUT/seed-$SEED"
  ACTIONS="$GUI_ART/actions.txt"
  DONE=0
  trap report_failure EXIT
  RANDOM=$SEED
  QUEUE=()
  SEEN=()
  cp "$OUT/blank-writer.json" "$WRITER/drive.json"
  rm -f "$WRITER/disc.bin" "$WRITER/disc.cue" "$WRITER/disc.cdt" "$WRITER/manifest.json" "$WRITER/disc.toc" \
    "$WRITER"/session*.iso
  export ALSA_CONFIG_PATH="$OUT/$SOUND-sound.conf"
  export PLINDOR_REAL_DRIVES=0
  gui_write_settings \
    "webServiceBase=http://127.0.0.1:$WEB_PORT/zqmutilities/ZQMService.asmx/" \
    "ftpPort=$FTP_PORT" "transferTimeScale=1" \
    "virtualDrives=$READER;$WRITER" "realDrives=0" \
    "preroll=10" "defaultpause=150" "indexoffset=10" "timedisplay=1"
  local settings="$GUI_HOME/.config/Zelvo_Plindor/Zelvo_Plindor.settings"
  local started=$SECONDS
  echo "# seed $SEED master $MASTER sound $SOUND" >"$ACTIONS"
  gui_launch "$PROGRAM" "$AUDIO"
  main=$(gui_through_start "$MASTER")
  if [ "$MASTER" = "Audio CD" ]; then
    local dialog
    dialog=$(gui_open_copy_dialog "$main" "C-7" "P-9")
    for _ in 1 2 3 4 5; do
      gui_client_click "$dialog" 99 248   # Start
      gui_retry 30 0.1 eval '! gui_is_visible "$dialog"' && break
    done
    gui_wait_gone "$dialog" 60
  elif [ "$MASTER" = "DDP Image Set" ]; then
    open_ddp_set "$main"
  else
    gui_step1_load_folder "$main" "$AUDIO" "C-7" "P-9"
  fi
  gui_wait_ready "$main"
  eval "$(xdotool getwindowgeometry --shell "$main")"
  MX=$X; MY=$Y
  say "seed $SEED: project loaded after $((SECONDS - started)) s"

  local line n=0 actions_start=$SECONDS step_us wait_us
  if [ -n "$REPLAY" ]; then
    exec 3< <(grep -v '^#' "$REPLAY" | sed 's/ *#.*//; s/^ *[0-9]* //')
  fi
  while :; do
    step_us=${EPOCHREALTIME/./}
    kill -0 "$GUI_PID" 2>/dev/null || ended_early
    look
    if [ -n "$REPLAY" ]; then
      IFS= read -r line <&3 || break
      read -r -a A <<<"$line"
    else
      [ "$n" -lt "$COUNT" ] || break
      if [ ${#QUEUE[@]} -gt 0 ] && [ "$TOP" = "$main" ]; then
        read -r -a A <<<"${QUEUE[0]}"
        QUEUE=("${QUEUE[@]:1}")
      elif [ "$TOP" = "$main" ]; then
        next_main
      else
        QUEUE=()
        next_box
      fi
    fi
    n=$((n + 1))
    printf '%4d %s   # %s\n' "$n" "${A[*]}" "$TOP_NAME" >>"$ACTIONS"
    act "${A[@]}"
    DONE=$n
    # The pace of a quick hand: a new action every fifth to half a second
    # (what the action itself took counts).
    rnd 30
    wait_us=$(( (20 + R) * 10000 - (${EPOCHREALTIME/./} - step_us) ))
    if [ "$wait_us" -gt 0 ]; then sleep "$(printf '0.%06d' "$wait_us")"; fi
  done
  [ -z "$REPLAY" ] || exec 3<&-
  [ -n "$REPLAY" ] || [ "$n" = "$COUNT" ] || gui_fail "seed $SEED: the run stopped after $n of $COUNT actions"
  local took=$((SECONDS - actions_start))
  say "seed $SEED: $n actions in $took s; closing"

  close_boxes
  close_program
  if sanitizer_report; then gui_fail "seed $SEED: the sanitizer reported a fault"; fi
  [ "$GUI_STATUS" = 0 ] || gui_fail "seed $SEED: the program ended with status $GUI_STATUS"
  grep -q 'name="lastMainWindowPos" val="[0-9]' "$settings" \
    || gui_fail "seed $SEED: the settings were not written (no window place in $settings)"
  local met=("${!SEEN[@]}")
  say "seed $SEED passed: $n actions, $((SECONDS - started)) s in all; windows met: $(printf '"%s" ' "${met[@]}")"
  ACTIONS=""
  trap gui_cleanup EXIT
  PASSED="$PASSED $SEED"
}

# A seed counts only once its run has come to its end: an error of the
# script itself that ended the loop early must not look like a pass.
PASSED=""
for seed in $SEEDS; do
  run_seed "$seed"
done
[ "$(echo $PASSED)" = "$(echo $SEEDS)" ] || { echo "random_run: FAILED: only seeds '$PASSED' of '$SEEDS' ran to their end" >&2; exit 1; }
say "passed (seeds: $SEEDS)"
