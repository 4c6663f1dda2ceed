#!/usr/bin/env bash
# Help > Instructions hands its page to the desktop's opener; when no browser
# can be started (an opener that fails, as xdg-open does without a browser)
# the program says so in a box instead of doing nothing.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/guilib.sh"
gui_begin "$@"

BIN="$OUT/bin"
mkdir -p "$BIN"
# A stand-in opener: fails while "fail" lies beside it, else notes the address.
cat >"$BIN/xdg-open" <<'SH'
#!/bin/sh
here="${0%/*}"
[ -e "$here/fail" ] && exit 3
echo "$1" >>"$here/opened.log"
exit 0
SH
chmod +x "$BIN/xdg-open"
touch "$BIN/fail"
PAGE="http://www.plindor.example/pdf/plindor.pdf"
gui_write_settings "helpPage=$PAGE" "preroll=10" "indexoffset=10" "defaultpause=150" "timedisplay=1"

# Started as gui_launch does, but with only the stand-in opener on its PATH.
program="$(realpath "$PROGRAM")"
( cd "$OUT" && exec env PATH="$BIN" HOME="$GUI_HOME" XDG_CONFIG_HOME="$GUI_HOME/.config" \
    XDG_CACHE_HOME="$GUI_HOME/.cache" "$program" ) >"$GUI_ART/program.log" 2>&1 &
GUI_PID=$!
main=$(gui_through_start "Individual Files")

# Help is the third menu of the bar; Instructions its first item. The keys
# go once the menu shows open over the bar (a press that reached the window
# before it took input, or a menu that closed again, is tried once more).
instructions() {
  local closed
  for _ in $(seq 1 5); do
    gui_activate "$main" || gui_fail "the main window has gone"
    closed=$(gui_picture "$main" 100 0 140 70)
    xdotool mousemove --window "$main" 125 12 click 1
    if gui_until_changed "$closed" 3 "$main" 100 0 140 70; then
      xdotool key Down Return
      return 0
    fi
  done
  gui_fail "the Help menu did not open"
}

instructions
error=$(gui_wait_window_unless "^Error!$" "^Warning!$" 10)
gui_wait_still "$error"
gui_screenshot "$OUT/no-browser.png"
gui_key_until_gone "$error" Return
# The box came once the opener had ended: it had been asked and had failed.
[ ! -e "$BIN/opened.log" ] || gui_fail "the failing opener was counted as opened"

rm -f "$BIN/fail"
instructions
# The opener notes the address as it is started; the program has handled
# its ending once the About box, asked for after it, has come and gone. What
# it noted is checked after that (an error box instead fails the sync).
gui_retry 50 0.1 test -s "$BIN/opened.log" || true
gui_sync "$main"
if xdotool search --all --onlyvisible --pid "$GUI_PID" --name '^Error!$' >/dev/null 2>&1; then
  gui_fail "an error box came although the page was opened"
fi
[ "$(cat "$BIN/opened.log" 2>/dev/null)" = "$PAGE" ] \
  || gui_fail "the opener was given '$(cat "$BIN/opened.log" 2>/dev/null)', expected $PAGE"

gui_close_and_wait "$main"
echo "help: passed"
