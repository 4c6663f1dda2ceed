# Helpers for driving the real program under the test display with xdotool.
# Sourced by the GUI test scripts.

GUI_PID=""
GUI_HOME=""

gui_fail() {
  echo "FAILED: $*" >&2
  [ -n "${GUI_ART:-}" ] && import -window root "$GUI_ART/failure.png" 2>/dev/null || true
  [ -n "$GUI_PID" ] && kill "$GUI_PID" 2>/dev/null || true
  exit 1
}

gui_start() {  # program artifacts-folder
  GUI_ART="$2"
  rm -rf "$GUI_ART"; mkdir -p "$GUI_ART"
  GUI_HOME="$GUI_ART/home"; mkdir -p "$GUI_HOME"
  HOME="$GUI_HOME" XDG_CONFIG_HOME="$GUI_HOME/.config" XDG_CACHE_HOME="$GUI_HOME/.cache" \
    "$1" >"$GUI_ART/program.log" 2>&1 &
  GUI_PID=$!
  trap '[ -n "$GUI_PID" ] && kill "$GUI_PID" 2>/dev/null || true' EXIT
}

# Waits for a visible window of this process whose name matches; with a width
# and height, for one of that size. Prints the window id.
gui_wait_window() {
  local pattern="$1" w="${2:-}" h="${3:-}"
  for _ in $(seq 1 200); do
    kill -0 "$GUI_PID" 2>/dev/null || gui_fail "the program ended while waiting for '$pattern'"
    for id in $(xdotool search --onlyvisible --pid "$GUI_PID" --name "$pattern" 2>/dev/null); do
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
  sleep 0.3
}

# Clicks until the window has gone (a click that arrives before the window
# takes input is lost).
gui_click_until_gone() {  # window x y
  for _ in $(seq 1 20); do
    xdotool getwindowname "$1" >/dev/null 2>&1 || return 0
    xdotool search --onlyvisible --pid "$GUI_PID" --name "." 2>/dev/null | grep -qx "$1" || return 0
    gui_click_in "$1" "$2" "$3"
    sleep 0.2
  done
  gui_fail "window $1 did not close"
}

# Clicks an alert window's button by its place: alert buttons are laid out in
# one row along the bottom, in order; the label picks which one.
gui_click_button() {  # window label
  local id="$1" label="$2"
  eval "$(xdotool getwindowgeometry --shell "$id")"
  case "$label" in
    "Individual Files") gui_click_until_gone "$id" $((WIDTH * 70 / 100)) $((HEIGHT - 30)) ;;
    "Audio CD") gui_click_until_gone "$id" $((WIDTH * 24 / 100)) $((HEIGHT - 30)) ;;
    *) gui_fail "unknown button $label" ;;
  esac
}

gui_screenshot() {
  import -window root "$1"
}

gui_close() {  # window: the window manager's close request, as the close button sends it
  wmctrl -i -c "$(printf '0x%08x' "$1")"
}

gui_wait_exit() {
  for _ in $(seq 1 $(( $1 * 10 ))); do
    kill -0 "$GUI_PID" 2>/dev/null || { wait "$GUI_PID" || true; GUI_PID=""; return 0; }
    sleep 0.1
  done
  gui_fail "the program did not quit"
}
