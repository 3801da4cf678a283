#!/usr/bin/env bash
# Draws the station icon: a maroon tile with a saffron transmitter and three
# radio-wave arcs on each side. Writes a 512 x 512 RGBA PNG.
#   tools/icon/make-icon.sh [output.png]   (default ui/documents/assets/icon.png)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:-$root/ui/documents/assets/icon.png}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

maroon_light='#8c2a35'
maroon_dark='#4a1019'
saffron='#f0a030'
saffron_deep='#c45e1a'

# Tile: rounded square with a warm radial glow, transparent outside.
convert -size 512x512 radial-gradient:"$maroon_light"-"$maroon_dark" "$tmp/glow.png"
convert -size 512x512 xc:none -fill white -draw "roundrectangle 16,16 495,495 96,96" "$tmp/mask.png"
convert "$tmp/glow.png" "$tmp/mask.png" -alpha off -compose CopyOpacity -composite "$tmp/tile.png"

# Waves: rings around the transmitter at (256,236), kept only within 35
# degrees of the horizontal on each side, with round ends. (ImageMagick 6
# fills the chord of an arc path, so the rings are cut by a wedge mask.)
point() { # radius angle(deg) -> "x,y"
  awk -v r="$1" -v a="$2" 'BEGIN { t = a * 3.14159265 / 180; printf "%.1f,%.1f", 256 + r * cos(t), 236 - r * sin(t) }'
}
rings=() ends=()
for i in 1 2 3; do
  r=$((40 + i * 46))
  width=$((26 - i * 3))
  rings+=(-strokewidth "$width" -draw "circle 256,236 $((256 + r)),236")
  for a in 35 -35 145 215; do
    IFS=, read -r x y <<<"$(point "$r" "$a")"
    ends+=(-draw "circle $x,$y $(awk -v x="$x" -v w="$width" 'BEGIN { print x + w / 2 }'),$y")
  done
done
convert -size 512x512 xc:none -fill none -stroke "$saffron" "${rings[@]}" "$tmp/rings.png"
convert -size 512x512 xc:none -fill white \
  -draw "polygon 256,236 $(point 400 35) $(point 400 -35)" \
  -draw "polygon 256,236 $(point 400 145) $(point 400 215)" "$tmp/wedges.png"
convert "$tmp/rings.png" "$tmp/wedges.png" -compose DstIn -composite \
  -fill "$saffron" -stroke none "${ends[@]}" "$tmp/waves.png"

convert "$tmp/tile.png" "$tmp/waves.png" -compose Over -composite \
  -stroke none -fill "$saffron_deep" -draw "polygon 256,250 206,420 306,420" \
  -fill "$maroon_dark" -draw "polygon 256,300 232,400 280,400" \
  -fill "$saffron" -draw "circle 256,236 256,206" \
  -fill '#ffe2b0' -draw "circle 248,228 248,218" \
  -define png:color-type=6 "PNG32:$out"
echo "wrote $out"
