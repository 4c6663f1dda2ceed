#!/usr/bin/env bash
# Help > Instructions hands its page to the desktop's opener; when no browser
# can be started (an opener that fails, as xdg-open does without a browser)
# the program says so in a box instead of doing nothing.
set -euo pipefail
PROGRAM="$1"
ARTIFACTS="$2"
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$HERE/guilib.sh"

OUT="$ARTIFACTS/help"
gui_prepare "$OUT"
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

# Help is the third menu of the bar; Instructions its first item.
instructions() {
  xdotool windowactivate "$main" 2>/dev/null || true
  sleep 0.2
  xdotool mousemove --window "$main" 125 12 click 1
  sleep 0.4
  xdotool key Down Return
}

instructions
error=$(gui_wait_window_unless "^Error!$" "^Warning!$" 10)
sleep 0.3
gui_screenshot "$OUT/no-browser.png"
gui_key_until_gone "$error" Return
[ ! -e "$BIN/opened.log" ] || gui_fail "the failing opener was counted as opened"

rm -f "$BIN/fail"
instructions
for _ in $(seq 1 50); do
  [ -s "$BIN/opened.log" ] && break
  sleep 0.1
done
gui_sync "$main"
if xdotool search --all --onlyvisible --pid "$GUI_PID" --name '^Error!$' >/dev/null 2>&1; then
  gui_fail "an error box came although the page was opened"
fi
[ "$(cat "$BIN/opened.log" 2>/dev/null)" = "$PAGE" ] \
  || gui_fail "the opener was given '$(cat "$BIN/opened.log" 2>/dev/null)', expected $PAGE"

gui_close_and_wait "$main"
echo "help: passed"
