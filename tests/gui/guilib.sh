# Helpers for driving the real program under the test display with xdotool.
# Sourced by the GUI test scripts.

GUI_PID=""
GUI_HOME=""

GUI_SERVER_PIDS=()
# What a script waits for (a window, a picture that changes) may take this
# many times the seconds it names on a loaded machine before the wait fails:
# a wait ends as soon as its condition holds, so only a failing run is slower.
GUI_WAIT_SCALE="${GUI_WAIT_SCALE:-4}"

gui_fail() {
  echo "FAILED: $*" >&2
  [ -n "${GUI_ART:-}" ] && import -window root "$GUI_ART/failure.png" 2>/dev/null || true
  [ -n "$GUI_PID" ] && kill "$GUI_PID" 2>/dev/null || true
  exit 1
}

# Ends the program and the servers this script started, by their ids.
gui_cleanup() {
  [ -n "$GUI_PID" ] && kill "$GUI_PID" 2>/dev/null || true
  local pid
  for pid in "${GUI_SERVER_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
}

# A fresh artifacts folder with a private home (settings under
# $GUI_HOME/.config, the cache under $GUI_HOME/.cache).
gui_prepare() {  # artifacts-folder
  GUI_ART="$1"
  rm -rf "$GUI_ART"; mkdir -p "$GUI_ART"
  GUI_HOME="$GUI_ART/home"; mkdir -p "$GUI_HOME"
  trap gui_cleanup EXIT
}

# Starts the program in the prepared home; an optional working folder.
gui_launch() {  # program [working-folder]
  local dir="${2:-$PWD}" program
  program="$(realpath "$1")"
  # The pointer where an earlier test left it would hover over the new
  # windows (tooltips, hover colours): it waits in the screen's corner.
  xdotool mousemove 0 0 2>/dev/null || true
  ( cd "$dir" && HOME="$GUI_HOME" XDG_CONFIG_HOME="$GUI_HOME/.config" XDG_CACHE_HOME="$GUI_HOME/.cache" \
      exec "$program" ) >"$GUI_ART/${GUI_LOG:-program.log}" 2>&1 &
  GUI_PID=$!
}

gui_start() {  # program artifacts-folder
  gui_prepare "$2"
  gui_launch "$1"
}

# The opening of a GUI test script, after `set -euo pipefail` and the
# sourcing of this file: takes the script's arguments (PROGRAM, ARTIFACTS;
# a script reads any further ones itself), sets HERE (the scripts' folder)
# and SERVERS (tests/servers), and prepares OUT, the artifacts folder named
# after the script (ARTIFACTS/<script>).
gui_begin() {  # program artifacts [more arguments, for the script]
  local script="${BASH_SOURCE[1]}"
  PROGRAM="$1"
  ARTIFACTS="$2"
  HERE="$(cd "$(dirname "$script")" && pwd)"
  SERVERS="$HERE/../servers"
  OUT="$ARTIFACTS/$(basename "$script" .sh)"
  gui_prepare "$OUT"
}

# Writes a virtual recorder's drive.json (docs/virtual-recorder.md): the
# "Virtual Writer" the GUI tests burn on, with a blank disc of the given
# kind (cd-r, cd-rw) and further fields of the test's own (a write hold, a
# write speed).
gui_virtual_writer() {  # file medium-kind extra-fields
  cat >"$1" <<JSON
{"name":"Virtual Writer","write":true,"read":true,"cdtext":true,"sao":true,"tao":true,
 "medium":{"kind":"$2","blocks":359849,"state":"blank"},"maxWriteKB":7056,"maxReadKB":7056,
 "bufferBytes":2097152,$3,"tray":"closed"}
JSON
}

# Writes the program's settings file before it starts: name=value pairs.
gui_write_settings() {
  local dir="$GUI_HOME/.config/Zelvo_Plindor" pair
  mkdir -p "$dir"
  {
    echo '<?xml version="1.0" encoding="UTF-8"?>'
    echo '<PROPERTIES>'
    for pair in "$@"; do
      printf '  <VALUE name="%s" val="%s"/>\n' "${pair%%=*}" "${pair#*=}"
    done
    echo '</PROPERTIES>'
  } >"$dir/Zelvo_Plindor.settings"
}

# From the start-up panel ("Continue") and the "Master Type" question (the
# answer's button label) to the main window; prints the main window's id.
gui_through_start() {  # master-type-button
  local splash question
  splash=$(gui_wait_window "^Zelvo Plindor$" 489 340)
  gui_click_until_gone "$splash" 244 305   # Continue (150 x 24, centred at the bottom)
  question=$(gui_wait_window "^Master Type$")
  gui_click_button "$question" "$1"
  local main
  main=$(gui_wait_window "^Zelvo Plindor$" 921 610)
  gui_wait_ready "$main"
  echo "$main"
}

# Starts tests/servers/web_service.py with a reply that accepts the customer
# C-7, project P-9, for the FTP account given (127.0.0.1) and the upload's
# Success text; sets WEB_PORT. Its log is $GUI_ART/web.log.
gui_start_web_service() {  # ftp-user ftp-password remote-dir success-text lifetime
  python3 - "$GUI_ART/reply.json" "$1" "$2" "$3" "$4" <<'PY'
import json, sys
from xml.sax.saxutils import escape
user, password, remote, success = (escape(a) for a in sys.argv[2:6])
inner = ("<ProjectInfo><CustomerID>C-7</CustomerID><ProjectID>P-9</ProjectID>"
         "<FTPServer>127.0.0.1</FTPServer><FTPUser>%s</FTPUser><FTPPassword>%s</FTPPassword>"
         "<RemoteDir>%s</RemoteDir><isMultiDisc>false</isMultiDisc><Success>%s</Success></ProjectInfo>"
         % (user, password, remote, success))
json.dump({"inner": inner}, open(sys.argv[1], "w"))
PY
  gui_start_server web "$(dirname "${BASH_SOURCE[0]}")/../servers/web_service.py" --reply "$GUI_ART/reply.json" \
    --log "$GUI_ART/web.log" --lifetime "$5"
  WEB_PORT="$SERVER_PORT"
  touch "$GUI_ART/web.log"
}

# Starts a test server of tests/servers (it prints "READY <port>" once it
# listens) and sets SERVER_PORT. The server is ended when the script ends.
gui_start_server() {  # log-name script args...
  local out="$GUI_ART/$1.out" script="$2"; shift 2
  # The script ends its servers, and a server ends itself once its script is
  # gone, so the lifetime a script names is raised to a day: a slow run (a
  # sanitizer build on a loaded machine) is never cut short by it. The last
  # --lifetime given is the one the server takes.
  /usr/bin/python3 "$script" "$@" --lifetime 86400 >"$out" 2>&1 &
  GUI_SERVER_PIDS+=("$!")
  local pid=$!
  SERVER_PORT=""
  for _ in $(seq 1 100); do
    if grep -q '^READY ' "$out"; then
      SERVER_PORT=$(sed -n 's/^READY \([0-9]*\).*/\1/p' "$out" | head -n 1)
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || gui_fail "server $script ended: $(cat "$out")"
    sleep 0.1
  done
  gui_fail "server $script did not get ready"
}

# A machine without a sound device gets the "Couldn't open an output device!"
# warning before the main window shows: while a script waits for the main
# window, that box is answered (its picture kept as start-warning.png), unless
# GUI_KEEP_START_WARNING is set.
gui_pass_start_warning() {
  [ -n "${GUI_KEEP_START_WARNING:-}" ] && return 0
  local id
  for id in $(xdotool search --all --onlyvisible --pid "$GUI_PID" --name '^Warning!$' 2>/dev/null); do
    import -window root "$GUI_ART/start-warning.png" 2>/dev/null || true
    gui_key_until_gone "$id" Return
  done
}

# Waits for a visible window of this process whose name matches; with a width
# and height, for one of that size. Prints the window id.
gui_wait_window() {
  local pattern="$1" w="${2:-}" h="${3:-}"
  for _ in $(seq 1 200); do
    kill -0 "$GUI_PID" 2>/dev/null || gui_fail "the program ended while waiting for '$pattern'"
    [ "$pattern $w $h" = "^Zelvo Plindor\$ 921 610" ] && gui_pass_start_warning
    for id in $(xdotool search --all --onlyvisible --pid "$GUI_PID" --name "$pattern" 2>/dev/null); do
      if [ -z "$w" ]; then echo "$id"; return 0; fi
      eval "$(xdotool getwindowgeometry --shell "$id")"
      if [ "$WIDTH" = "$w" ] && [ "$HEIGHT" = "$h" ]; then echo "$id"; return 0; fi
    done
    sleep 0.1
  done
  gui_fail "no window '$pattern' ${w:+of $w x $h }appeared"
}

gui_assert_size() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
  [ "$WIDTH" = "$2" ] && [ "$HEIGHT" = "$3" ] || gui_fail "window is ${WIDTH}x${HEIGHT}, expected $2x$3"
}

gui_click_in() {  # window x y (relative)
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove $((X + $2)) $((Y + $3)) click 1
}

# Clicks until the window has gone (a click that arrives before the window
# takes input is lost).
gui_click_until_gone() {  # window x y
  # A click is repeated only after 5 s without the window going (40 s in all):
  # on a loaded machine a window may take seconds to close after the click.
  for _ in $(seq 1 8); do
    gui_is_visible "$1" || return 0
    gui_click_in "$1" "$2" "$3"
    for _ in $(seq 1 50); do
      gui_is_visible "$1" || return 0
      sleep 0.1
    done
  done
  gui_fail "window $1 did not close"
}

# Answers a box of two buttons centred along its bottom ("OK" and "Exit" of
# the quit question, "Stop" and "Continue" of a burn's) until it has gone.
gui_answer() {  # box first|second
  eval "$(xdotool getwindowgeometry --shell "$1")"
  case "$2" in
    first) gui_click_until_gone "$1" $((WIDTH / 2 - 52)) $((HEIGHT - 32)) ;;
    second) gui_click_until_gone "$1" $((WIDTH / 2 + 52)) $((HEIGHT - 32)) ;;
    *) gui_fail "no button '$2' in a box of two" ;;
  esac
}

# Clicks an alert window's button by its place: alert buttons are laid out in
# one row along the bottom, in order; the label picks which one.
gui_click_button() {  # window label
  local id="$1" label="$2"
  eval "$(xdotool getwindowgeometry --shell "$id")"
  case "$label" in
    # The "Master Type" question's three answers.
    "Audio CD") gui_click_until_gone "$id" $((WIDTH * 19 / 100)) $((HEIGHT - 30)) ;;
    "Individual Files") gui_click_until_gone "$id" $((WIDTH * 54 / 100)) $((HEIGHT - 30)) ;;
    "DDP Image Set") gui_click_until_gone "$id" $((WIDTH * 85 / 100)) $((HEIGHT - 30)) ;;
    # The first of two centred buttons ("Ok" beside "Cancel").
    "Ok") gui_click_until_gone "$id" $((WIDTH / 2 - 52)) $((HEIGHT - 32)) ;;
    *) gui_fail "unknown button $label" ;;
  esac
}

gui_screenshot() {
  import -window root "$1"
}

gui_close() {  # window: the window manager's close request, as the close button sends it
  wmctrl -i -c "$(printf '0x%08x' "$1")"
}

# What the window manager allows for a window, as it announces it.
gui_allowed_actions() {  # window
  xprop -id "$1" _NET_WM_ALLOWED_ACTIONS 2>/dev/null || true
}
# The Motif hints the window gives: functions move and close only.
gui_motif_functions() {  # window
  xprop -id "$1" _MOTIF_WM_HINTS 2>/dev/null | sed -n 's/.*= *\(0x[0-9a-f]*\), *\(0x[0-9a-f]*\),.*/\1 \2/p'
}
gui_close_only() {  # window
  local actions flags functions
  actions=$(gui_allowed_actions "$1")
  echo "$actions" | grep -q '_NET_WM_ACTION_CLOSE' || return 1
  echo "$actions" | grep -Eq '_NET_WM_ACTION_(MAXIMIZE_HORZ|MAXIMIZE_VERT|RESIZE)' && return 1
  read -r flags functions <<<"$(gui_motif_functions "$1")"
  [ -n "$flags" ] && [ $((flags & 1)) = 1 ] && [ $((functions)) = $((4 | 32)) ]
}
gui_expect_close_only() {  # window name
  gui_retry 30 0.1 gui_close_only "$1" \
    || gui_fail "\"$2\" may still be maximised or resized: $(gui_allowed_actions "$1") $(xprop -id "$1" _MOTIF_WM_HINTS)"
  echo "fixed_windows: \"$2\" cannot be maximised or resized"
}

# Opens Help > About with the mouse (the third title of the menu bar, its
# second item) and prints the box's id; a press lost to a menu that closed
# again is tried once more.
gui_open_about() {  # main-window
  local about="" box closed
  for _ in $(seq 1 5); do
    gui_activate "$1" || gui_fail "the main window has gone"
    closed=$(gui_picture "$1" 100 0 140 70)
    xdotool mousemove --window "$1" 125 12 click 1
    gui_until_changed "$closed" 3 "$1" 100 0 140 70 || continue   # the menu is open
    xdotool key Down Down Return
    # A loaded machine may take seconds to show the box: asking again sooner
    # would open a second one.
    for _ in $(seq 1 100); do
      about=$(xdotool search --all --onlyvisible --pid "$GUI_PID" --name "^About$" 2>/dev/null | head -n 1) || true
      [ -n "$about" ] && { echo "$about"; return 0; }
      box=$(xdotool search --all --onlyvisible --pid "$GUI_PID" --name '^(Error!|Warning!)$' 2>/dev/null | head -n 1) || true
      [ -n "$box" ] && gui_fail "a box '$(xdotool getwindowname "$box")' is open where the About box was asked for"
      sleep 0.1
    done
    xdotool key Escape
  done
  gui_fail "Help > About opened no About box"
}

# Opens Tools > Audio Settings (the Tools menu's first item), the key going in
# once the menu is seen open below its title; prints the dialog's id.
gui_open_audio_settings() {  # main-window
  local closed
  gui_activate "$1" || gui_fail "the main window has gone"
  closed=$(gui_picture "$1" 0 0 140 70)
  xdotool mousemove --window "$1" 25 12 click 1
  gui_wait_changed "$closed" 5 "$1" 0 0 140 70
  xdotool key Down Return
  gui_wait_window "^Audio Settings$"
}

# Step 1 of an Audio CD master up to its "Copy CD" dialog: the identifiers
# (replacing those the box shows from an earlier time), then the dialog,
# which shows at its size from the start; it is ready once its Start button
# is enabled (green), after the first refresh of the medium. Error boxes on
# the way fail the test. Prints the dialog's id.
gui_open_copy_dialog() {  # main-window customer project
  local bad='^(Error!|Warning!|Canceled!|Ready!|Error)$' client dialog
  client=$(gui_click_until_window "$1" 831 42 "^Client Information$")
  # It takes input once it is the active window and drawn: its top part (the
  # icon and the title) holds still; the fields below carry a blinking caret.
  gui_activate "$client" || gui_fail "the Client Information box closed before it took input"
  eval "$(xdotool getwindowgeometry --shell "$client")"
  gui_wait_still "$client" 0 0 "$WIDTH" 60
  gui_click_in "$client" 218 140
  xdotool key ctrl+a
  gui_type "$2"
  gui_click_in "$client" 218 189
  xdotool key ctrl+a
  gui_type "$3"
  gui_key_until_gone "$client" Return
  dialog=$(gui_wait_window_unless "^Copy CD$" "$bad" 30)
  gui_assert_size "$dialog" 430 284
  copy_start_enabled() {
    gui_client_crop "$dialog" 24 236 150 24 "$GUI_ART/start-button.png"
    [ "$(gui_colour_pixels "$GUI_ART/start-button.png" "#00863E")" != 0 ]
  }
  gui_retry 100 0.1 copy_start_enabled || gui_fail "the Copy CD dialog's Start button is not enabled"
  echo "$dialog"
}

# A positive sign that the program has handled everything sent to it before:
# the About box opens (the program's queue is worked through in order, and a
# box that came first would take the keyboard) and is closed again. Checks
# that something did not happen come after it.
gui_sync() {  # main-window
  local about
  about=$(gui_open_about "$1")
  gui_key_until_gone "$about" Escape
}

# Closes the main window and waits for the program to end: a close request
# is acted on at once, so one not answered within 10 s fails the test (the
# program's windows and threads go to the artifacts), and so does any exit
# status but 0 (a crash in the teardown ends the program too).
gui_close_and_wait() {  # window
  gui_close "$1"
  gui_wait_exit 10
  [ "$GUI_STATUS" = 0 ] || gui_fail "the program ended with status $GUI_STATUS after the close (see $GUI_ART/${GUI_LOG:-program.log})"
}

# Waits for the program to end; its exit status is left in GUI_STATUS
# (128 + the signal's number when a signal ended it).
gui_wait_exit() {
  for _ in $(seq 1 $(( $1 * 10 ))); do
    kill -0 "$GUI_PID" 2>/dev/null || { GUI_STATUS=0; wait "$GUI_PID" || GUI_STATUS=$?; GUI_PID=""; return 0; }
    sleep 0.1
  done
  gui_report_state
  gui_fail "the program did not quit"
}

# What a hung or stuck program shows: its visible windows and where each of
# its threads stands (printed with the failure, kept in the artifacts).
gui_report_state() {
  local id
  echo "windows of the program:" >&2
  for id in $(xdotool search --all --onlyvisible --pid "$GUI_PID" --name "." 2>/dev/null); do
    echo "  $id '$(xdotool getwindowname "$id" 2>/dev/null)'" >&2
  done
  if command -v gdb >/dev/null 2>&1; then
    timeout 60 gdb -p "$GUI_PID" -batch -ex "thread apply all bt 25" >"${GUI_ART:-/tmp}/threads.txt" 2>&1 || true
    grep -E '^(Thread|#)' "${GUI_ART:-/tmp}/threads.txt" | head -n 150 >&2 || true
  fi
}

gui_is_visible() {  # window
  xdotool getwindowname "$1" >/dev/null 2>&1 || return 1
  xdotool search --onlyvisible --pid "$GUI_PID" --name "." 2>/dev/null | grep -qx "$1"
}

# What a window shows and where: its place and size, and a sum of its pixels
# (or of a part of it: x y width height relative to the window).
gui_picture() {  # window [x y width height]
  local crop
  eval "$(xdotool getwindowgeometry --shell "$1" 2>/dev/null)" || return 0
  if [ $# -ge 5 ]; then crop="$4x$5+$((X + $2))+$((Y + $3))"; else crop="${WIDTH}x${HEIGHT}+$X+$Y"; fi
  echo "$X $Y $WIDTH $HEIGHT $(import -window root -crop "$crop" +repage ppm:- 2>/dev/null | md5sum)"
}

# Waits until the window (or a part of it) shows in the same place a picture
# it showed one or two captures before (0.1 s apart, more on a loaded
# machine): it has been laid out and drawn. Two back, because a text field's
# caret blinks and a capture can take longer than one blink. A picture that
# keeps changing for 10 s fails the test.
gui_wait_still() {  # window [x y width height]
  local before="" earlier="" now
  for _ in $(seq 1 100); do
    now=$(gui_picture "$@")
    [ -n "$before" ] && { [ "$now" = "$before" ] || [ "$now" = "$earlier" ]; } && return 0
    earlier=$before
    before=$now
    sleep 0.1
  done
  gui_fail "window $1 ($(xdotool getwindowname "$1" 2>/dev/null)) kept changing for 10 s"
}

# Waits until the picture of the window (or a part of it) is no longer the one
# given (from gui_picture): something sent to it has been handled.
gui_wait_changed() {  # picture seconds window [x y width height]
  local picture="$1" seconds=$(( $2 * GUI_WAIT_SCALE ))
  shift 2
  gui_until_changed "$picture" "$seconds" "$@" \
    || gui_fail "window $1 ($(xdotool getwindowname "$1" 2>/dev/null)) did not change within $seconds s"
}
# The same, returning 1 when the picture stayed.
gui_until_changed() {  # picture seconds window [x y width height]
  local before="$1" seconds="$2"
  shift 2
  for _ in $(seq 1 $(( seconds * 10 ))); do
    [ "$(gui_picture "$@")" != "$before" ] && return 0
    kill -0 "$GUI_PID" 2>/dev/null || gui_fail "the program ended while window $1 was to change"
    sleep 0.1
  done
  return 1
}

# Makes the window the active one (the keyboard goes to it) and waits until
# the window manager says it is; returns 1 when the window has gone.
gui_activate() {  # window
  local i
  for i in $(seq 1 100); do
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ] && return 0
    gui_is_visible "$1" || return 1
    kill -0 "$GUI_PID" 2>/dev/null || gui_fail "the program ended while window $1 was to take the keyboard"
    [ $((i % 10)) = 1 ] && { xdotool windowactivate "$1" 2>/dev/null || xdotool windowfocus "$1" 2>/dev/null || true; }
    sleep 0.1
  done
  gui_fail "window $1 ($(xdotool getwindowname "$1" 2>/dev/null)) did not become the active window"
}

# Waits until a window that has just opened takes input: shown, the active
# window, and drawn in its place (a click or key sent sooner may be lost).
gui_wait_ready() {  # window
  gui_activate "$1" || gui_fail "window $1 closed before it took input"
  gui_wait_still "$1"
}

# Gives the window the keyboard focus and presses the key until the window
# has gone (a key that arrives before the window takes input is lost).
# A key is pressed again only when the window is still there 2 s later: one
# pressed again sooner would land in the box that opens after it.
gui_key_until_gone() {  # window key
  for _ in $(seq 1 8); do
    gui_activate "$1" || return 0
    xdotool key "$2"
    for _ in $(seq 1 20); do
      sleep 0.1
      gui_is_visible "$1" || return 0
    done
  done
  gui_fail "window $1 ($(xdotool getwindowname "$1" 2>/dev/null)) did not close on $2"
}

# Types text into the window that has the keyboard focus.
gui_type() {  # text
  xdotool type --delay 20 -- "$1"
}

# Waits until the window has gone, up to the given seconds.
gui_wait_gone() {  # window seconds
  for _ in $(seq 1 $(( $2 * 10 ))); do
    gui_is_visible "$1" || return 0
    kill -0 "$GUI_PID" 2>/dev/null || gui_fail "the program ended while window $1 was open"
    sleep 0.1
  done
  gui_fail "window $1 ($(xdotool getwindowname "$1" 2>/dev/null)) still open after $2 s"
}

# Saves a part of a window as an image (x y width height relative to it).
gui_crop() {  # window x y width height file
  eval "$(xdotool getwindowgeometry --shell "$1")"
  import -window root -crop "$4x$5+$((X + $2))+$((Y + $3))" +repage "$6"
}

# Number of pixels that differ between two images of the same size.
# Runs a check until it passes, up to `tries` times with `pause` seconds
# between; fails when the last run fails. For what a loaded machine may take
# a moment to show.
gui_retry() {  # tries pause command...
  local tries="$1" pause="$2" i
  shift 2
  for ((i = 1; i <= tries; i++)); do
    "$@" && return 0
    [ "$i" -lt "$tries" ] && sleep "$pause"
  done
  return 1
}

gui_pixels_differing() {  # image image
  compare -metric AE "$1" "$2" null: 2>&1 | sed 's/[^0-9].*//' || true
}

# Waits up to the given seconds for a window whose name matches; a window
# whose name matches the second pattern first is a failure (an error box).
gui_wait_window_unless() {  # pattern bad-pattern seconds
  local id
  for _ in $(seq 1 $(( $3 * GUI_WAIT_SCALE * 10 ))); do
    kill -0 "$GUI_PID" 2>/dev/null || gui_fail "the program ended while waiting for '$1'"
    for id in $(xdotool search --all --onlyvisible --pid "$GUI_PID" --name "$2" 2>/dev/null); do
      gui_fail "a window '$(xdotool getwindowname "$id")' appeared while waiting for '$1'"
    done
    id=$(xdotool search --all --onlyvisible --pid "$GUI_PID" --name "$1" 2>/dev/null | head -n 1)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    sleep 0.1
  done
  gui_fail "no window '$1' appeared within $(( $3 * GUI_WAIT_SCALE )) s"
}

# Clicks until a window whose name matches appears (a click that arrives
# before the window takes input is lost). Prints the new window's id.
gui_click_until_window() {  # window x y pattern
  local id
  for _ in $(seq 1 10); do
    gui_click_in "$1" "$2" "$3"
    for _ in $(seq 1 20); do
      kill -0 "$GUI_PID" 2>/dev/null || gui_fail "the program ended while waiting for '$4'"
      id=$(xdotool search --all --onlyvisible --pid "$GUI_PID" --name "$4" 2>/dev/null | head -n 1 || true)
      if [ -n "$id" ]; then echo "$id"; return 0; fi
      sleep 0.1
    done
  done
  gui_fail "no window '$4' appeared after clicking"
}

# Step 1 as a customer does it, from the main window: the identifiers (the
# test's web service accepts them), the "Important!" note, the spacing, every
# file of a folder in the file chooser, file names as CD-Text titles, the
# order kept. Error boxes on the way fail the test.
gui_step1_load_folder() {  # main-window folder customer project
  local bad='^(Error!|Warning!|Canceled!|Ready!|Error)$' cdtext order
  gui_step1_until_files "$1" "$3" "$4"
  gui_choose_all_files "$2"
  cdtext=$(gui_wait_window_unless "^CD-Text$" "$bad" 20)
  gui_key_until_gone "$cdtext" Return   # Yes: the file names become the titles
  order=$(gui_wait_window "^Song Order$")
  gui_key_until_gone "$order" Escape
  gui_wait_ready "$1"
}

# Step 1 up to its file chooser: the identifiers (the test's web service
# accepts them), the "Important!" note, the spacing. Error boxes on the way
# fail the test.
gui_step1_until_files() {  # main-window customer project
  local bad='^(Error!|Warning!|Canceled!|Ready!|Error)$' client important spacing
  client=$(gui_click_until_window "$1" 831 42 "^Client Information$")
  gui_wait_ready "$client"
  gui_click_in "$client" 218 140
  gui_type "$2"
  gui_click_in "$client" 218 189
  gui_type "$3"
  gui_key_until_gone "$client" Return
  important=$(gui_wait_window_unless "^Important!$" "$bad" 30)
  gui_key_until_gone "$important" Escape
  spacing=$(gui_wait_window "^Track spacing$")
  gui_wait_ready "$spacing"
  gui_click_button "$spacing" "Ok"
}

# In the file chooser that Step 1 opens: every file of the folder, opened.
gui_choose_all_files() {  # folder
  local chooser attempt list
  chooser=$(gui_wait_window "^Open one or more files...$")
  gui_wait_ready "$chooser"
  # JUCE's own chooser: with several files allowed its "file:" box is
  # read-only, so the folder goes into the path box above the list, then the
  # list's rows are selected (first row, Shift+End) and "Open" is pressed.
  # The list shows another folder first (the last one used or the home
  # folder): it changes once the typed folder has been read, then holds still.
  eval "$(xdotool getwindowgeometry --shell "$chooser")"
  list=$(gui_picture "$chooser" 10 80 $((WIDTH - 20)) 200)
  gui_click_in "$chooser" 266 61
  xdotool key ctrl+a
  gui_type "$1"
  xdotool key Return
  gui_wait_changed "$list" 10 "$chooser" 10 80 $((WIDTH - 20)) 200
  gui_wait_still "$chooser" 10 80 $((WIDTH - 20)) 200
  for attempt in 1 2 3 4 5; do
    gui_click_in "$chooser" 94 93
    xdotool key shift+End
    if [ "$attempt" = 1 ]; then
      gui_wait_still "$chooser"
      gui_screenshot "$GUI_ART/chooser.png"
    fi
    gui_click_in "$chooser" $((WIDTH - 57)) $((HEIGHT - 24))   # Open
    gui_retry 20 0.1 eval '! gui_is_visible "$chooser"' && break
  done
  gui_is_visible "$chooser" && gui_fail "the file chooser did not take the files"
  return 0
}

# ---- Colours at known places (the focus and the rule outlines) ----
# Number of pixels of exactly the colour in an image.
gui_colour_pixels() {  # image colour
  convert "$1" -fill black +opaque "$2" -fill white -opaque "$2" -format '%[fx:int(mean*w*h+0.5)]' info:
}
# Succeeds when the pixels of the colour in an image are exactly one whole
# outline, 2 pixels wide, round a box of the given size: the colour's
# bounding box has that size, holds none of it inside its 2-pixel band, and
# the band is full.
gui_outline_whole() {  # image colour width height
  local count box inner
  count=$(gui_colour_pixels "$1" "$2")
  [ "$count" = $(( 4 * ($3 + $4) - 16 )) ] || return 1
  box=$(convert "$1" -fill black +opaque "$2" -fill white -opaque "$2" -trim -format '%wx%h' info:)
  [ "$box" = "$3x$4" ] || return 1
  inner=$(convert "$1" -fill black +opaque "$2" -fill white -opaque "$2" -trim +repage \
            -crop "$(($3 - 4))x$(($4 - 4))+2+2" +repage -format '%[fx:int(mean*w*h+0.5)]' info:)
  [ "$inner" = 0 ]
}

# ---- the window manager has passed on what was asked of it before -----------
# A close request (gui_close) goes to the window manager, which passes it on
# to the program; a key or pointer move sent straight after may reach the
# program first. The window manager answers requests in order: once it has
# answered a later one (the window kept above the others, then no longer),
# the close is on its way to the program ahead of anything sent from then on.
# Returns 1 when the window has gone.
gui_wm_caught_up() {  # window
  local hex state
  hex=$(printf '0x%08x' "$1")
  for state in add remove; do
    wmctrl -i -r "$hex" -b "$state,above" 2>/dev/null || return 1
    for _ in $(seq 1 50); do
      gui_is_visible "$1" || return 1
      if xprop -id "$1" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_ABOVE; then
        [ "$state" = add ] && continue 2
      else
        [ "$state" = remove ] && continue 2
      fi
      sleep 0.1
    done
    gui_fail "the window manager did not answer for window $1"
  done
}

# ---- the client area of a framed window ---------------------------------------
# Where the X server places a window's client area, in CX and CY (xdotool's
# geometry of a window the window manager has framed is off by the frame).
gui_client_origin() {  # window
  local info
  info=$(xwininfo -id "$1")
  CX=$(echo "$info" | sed -n 's/.*Absolute upper-left X: *\(-\?[0-9]*\).*/\1/p')
  CY=$(echo "$info" | sed -n 's/.*Absolute upper-left Y: *\(-\?[0-9]*\).*/\1/p')
}
gui_client_click() {  # window x y (in its client area)
  gui_client_origin "$1"
  xdotool mousemove $((CX + $2)) $((CY + $3)) click 1
}
gui_client_crop() {  # window x y width height file (x y in its client area)
  gui_client_origin "$1"
  import -window root -crop "$4x$5+$((CX + $2))+$((CY + $3))" +repage "$6"
}

# ---- a positive sign by the pointer -------------------------------------------
# The program has handled everything sent to it before: an enabled button
# under the pointer lights up (events are handled in order) and goes back to
# how it looked once the pointer has left for the screen's corner. The
# button's place is given in the window's client area (x y width height).
# Fails when it does not light up within 10 s; returns 1 at once when the
# window has gone.
gui_hover_sync() {  # window x y width height
  local crop plain
  gui_client_origin "$1"
  crop="$4x$5+$((CX + $2))+$((CY + $3))"
  plain=$(import -window root -crop "$crop" +repage ppm:- 2>/dev/null | md5sum)
  xdotool mousemove $((CX + $2 + $4 / 2)) $((CY + $3 + $5 / 2))
  for _ in $(seq 1 100); do
    gui_is_visible "$1" || return 1
    if [ "$(import -window root -crop "$crop" +repage ppm:- 2>/dev/null | md5sum)" != "$plain" ]; then
      xdotool mousemove 0 0
      for _ in $(seq 1 100); do
        gui_is_visible "$1" || return 1
        [ "$(import -window root -crop "$crop" +repage ppm:- 2>/dev/null | md5sum)" = "$plain" ] && return 0
        sleep 0.1
      done
      gui_fail "the button at $crop in window $1 stays lit after the pointer left"
    fi
    kill -0 "$GUI_PID" 2>/dev/null || gui_fail "the program ended while a button of window $1 was to light up"
    sleep 0.1
  done
  gui_fail "window $1 ($(xdotool getwindowname "$1" 2>/dev/null)) does not answer: the button at $crop does not light up under the pointer"
}

# ---- the program's windows in the window manager's stacking order ------------
# The program's visible windows, the lowest first, as the window manager
# stacks them (_NET_CLIENT_LIST_STACKING): the last is the one on top, the box
# a modal loop shows over the window it came from. Menus and tooltips are not
# in the list. Decimal ids, one a line.
gui_windows_stacked() {
  local visible id
  visible=$(xdotool search --all --onlyvisible --pid "$GUI_PID" --name "." 2>/dev/null) || true
  [ -n "$visible" ] || return 0
  visible=$'\n'"$visible"$'\n'
  for id in $(xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null | sed -n 's/.*# *//; s/,/ /gp'); do
    id=$((id))
    if [[ "$visible" == *$'\n'"$id"$'\n'* ]]; then echo "$id"; fi
  done
  return 0
}
# The program's visible window on top of the others (nothing when it shows
# none).
gui_top_window() {
  gui_windows_stacked | tail -n 1
}

# ---- pointer out of the way ---------------------------------------------------
# Moves the pointer to the screen's bottom right-hand corner, off the
# program's windows, so that no part is drawn hovered and no tooltip shows
# over a part whose picture is compared.
gui_park_pointer() {
  local size
  size=$(xdotool getdisplaygeometry)
  xdotool mousemove $((${size% *} - 1)) $((${size#* } - 1))
}
