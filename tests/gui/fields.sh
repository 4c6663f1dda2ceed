#!/usr/bin/env bash
# The red outline of a disc field that breaks a text rule is drawn whole
# while typing (on all four sides) and goes as soon as the text is right.
set -euo pipefail
PROGRAM="$1"
ARTIFACTS="$2"
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$HERE/guilib.sh"

OUT="$ARTIFACTS/fields"
gui_start "$PROGRAM" "$OUT"
main=$(gui_through_start "Individual Files")

# The "Album Title" field (120 x 24) as the pointer reaches it, and an area
# around it that takes its outline whole.
FIELD_X=831; FIELD_Y=281
AREA_X=$((FIELD_X - 70)); AREA_Y=$((FIELD_Y - 22)); AREA_W=140; AREA_H=44

# Pure red pixels in an image.
red_pixels() {  # image
  convert "$1" -fill black +opaque '#FF0000' -fill white -opaque '#FF0000' \
    -format '%[fx:int(mean*w*h+0.5)]' info:
}
# Waits until the area shows the expected number of red pixels ("whole": the
# 2-pixel outline of a 120 x 24 field, 560 pixels; "none": 0).
expect_red() {  # expectation name
  local red=""
  for _ in $(seq 1 20); do
    gui_crop "$main" $AREA_X $AREA_Y $AREA_W $AREA_H "$OUT/$2.png"
    red=$(red_pixels "$OUT/$2.png")
    case "$1" in
      whole) [ "$red" -ge 560 ] && return 0 ;;
      none) [ "$red" = 0 ] && return 0 ;;
    esac
    sleep 0.1
  done
  gui_fail "$2: the field shows $red red pixels, expected the outline $1"
}

gui_click_in "$main" $FIELD_X $FIELD_Y
gui_type "Album"
expect_red none valid
# A 161st character breaks the rule: the outline turns red all round.
xdotool type --delay 5 -- "$(printf 'a%.0s' $(seq 1 156))"
expect_red whole invalid
# Corrected: the outline is the normal one again.
xdotool key BackSpace
expect_red none corrected
gui_screenshot "$OUT/corrected.png"

gui_close_and_wait "$main"
echo "fields: passed"
