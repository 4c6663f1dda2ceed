#!/usr/bin/env bash
# Without a display the program refuses with a message instead of crashing.
set -uo pipefail
PROGRAM="$1"
home=$(mktemp -d)
out=$(env -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" "$PROGRAM" 2>&1)
code=$?
rm -rf "$home"
if [ "$code" -ne 1 ]; then echo "FAILED: exit code $code"; exit 1; fi
case "$out" in
  *"needs a graphical display"*) echo "no_display: passed" ;;
  *) echo "FAILED: unexpected output: $out"; exit 1 ;;
esac
