#!/usr/bin/env bash
# Draws the program's own artwork (two 300 x 200 logos and three 70 x 70
# alert icons) with ImageMagick, using the embedded Source Sans Pro faces.
# The PNG files are committed; run this again only to change the artwork.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
REG=sourcesansproregular.ttf
BOLD=sourcesansprobold.ttf
STRIP=(-depth 8 -strip -define png:exclude-chunks=date,time)

# The manufacturer: a disc with its grooves, the name and the trade below.
convert -size 300x200 xc:white \
  -fill '#00863E' -stroke none -draw 'circle 150,70 150,8' \
  -fill none -stroke '#6CC796' -strokewidth 2 \
    -draw 'circle 150,70 150,16' -draw 'circle 150,70 150,24' -draw 'circle 150,70 150,32' \
  -fill white -stroke '#005A2A' -strokewidth 2 -draw 'circle 150,70 150,50' \
  -fill '#F0F0F0' -stroke none -draw 'circle 150,70 150,62' \
  -stroke none -fill '#1E1E1E' -font "$BOLD" -pointsize 38 -gravity north -annotate +0+134 'ZELVO' \
  -fill '#00863E' -font "$REG" -pointsize 17 -gravity north -annotate +0+174 'Disc Manufacturing' \
  "${STRIP[@]}" logoZelvo.png

# The maker: a waveform in a rounded tile beside the name.
convert -size 300x200 xc:white \
  -fill '#285399' -stroke none -draw 'roundrectangle 30,60 110,140 14,14' \
  -stroke white -strokewidth 5 -fill none \
    -draw 'line 46,100 46,100' -draw 'line 56,86 56,114' -draw 'line 66,74 66,126' \
    -draw 'line 76,90 76,110' -draw 'line 86,80 86,120' -draw 'line 96,96 96,104' \
  -stroke none -fill '#1E1E1E' -font "$BOLD" -pointsize 36 -annotate +122+108 'Korvane' \
  -fill '#3875D7' -font "$REG" -pointsize 15 -annotate +124+130 'Mastering Software' \
  "${STRIP[@]}" logoKorvane.png

# Alert icons: a round blue "i", a round green "?", an amber triangle "!".
icon() {  # file shape-draw colour glyph glyph-offset
  convert -size 70x70 xc:none \
    -fill "$3" -stroke "$(echo "$3" | sed 's/.*/&/')" -strokewidth 1 -draw "$2" \
    -stroke none -fill white -font "$BOLD" -pointsize 44 -gravity center -annotate "$5" "$4" \
    "${STRIP[@]}" "$1"
}
icon iconInformation.png 'circle 35,35 35,3' '#3875D7' 'i' '+0+0'
icon iconQuestion.png 'circle 35,35 35,3' '#00863E' '?' '+0+0'
icon iconWarning.png 'polygon 35,4 67,64 3,64' '#E8A317' '!' '+0+8'
