#!/usr/bin/env bash
# The start-up panel and the About box in the real program: both show their
# logo pixel for pixel where it belongs; "Continue" leads on to the main
# window; Help > About opens the About box, which Escape closes.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/guilib.sh"
gui_begin "$@"
RESOURCES="$HERE/../../src/lookandfeel/resources"

gui_launch "$PROGRAM"

# Compares a part of a window with an image file, retrying while it paints.
expect_image() {  # window x y image name
  local size diff=""
  size=$(identify -format '%wx%h' "$4")
  for _ in $(seq 1 30); do
    gui_crop "$1" "$2" "$3" "${size%x*}" "${size#*x}" "$OUT/$5-crop.png"
    diff=$(gui_pixels_differing "$OUT/$5-crop.png" "$4")
    [ "$diff" = "0" ] && return 0
    sleep 0.2
  done
  gui_fail "$5: $diff pixels differ from $(basename "$4")"
}

splash=$(gui_wait_window "^Zelvo Plindor$" 489 340)   # 487 x 338 panel inside a 1-pixel border
expect_image "$splash" $((1 + 93)) $((1 + 69)) "$RESOURCES/logoZelvo.png" splash-logo
gui_screenshot "$OUT/splash.png"
gui_click_until_gone "$splash" 244 305   # Continue

question=$(gui_wait_window "^Master Type$")
gui_click_button "$question" "Individual Files"
main=$(gui_wait_window "^Zelvo Plindor$" 921 610)

about=$(gui_open_about "$main")
# The 680 x 282 panel under the dialog's 26-pixel title bar, in a 1-pixel border.
gui_assert_size "$about" 682 310
expect_image "$about" $((1 + 24)) $((27 + 41)) "$RESOURCES/logoKorvane.png" about-logo
# The texts on the right half: some dark ink there, once the box has been
# drawn whole. (How many pixels the texts take depends on the fonts at hand,
# so there is no picture to hold them to; 200 lies well above a stray line.)
gui_wait_still "$about"
gui_crop "$about" $((1 + 352)) $((27 + 24)) 316 200 "$OUT/about-texts.png"
dark=$(convert "$OUT/about-texts.png" -colorspace gray -threshold 50% -negate -format '%[fx:int(mean*w*h)]' info:)
[ "$dark" -gt 200 ] || gui_fail "the About box shows no texts ($dark dark pixels)"
gui_screenshot "$OUT/about.png"
gui_key_until_gone "$about" Escape

gui_close_and_wait "$main"
echo "panels: passed"
