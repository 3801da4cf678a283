#!/bin/sh
# Builds the demo station's media: the synthesized tracks as constant-bitrate MP3, one cover
# per track, the promotion pictures and the hosting badge.
#   make-media.sh <ilvo-demo-synth> <lame> <convert> <out-dir>
set -eu

synth=$1
lame=$2
convert=$3
out=$4

mkdir -p "$out/audio" "$out/art" "$out/promo"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$synth" --out "$work"

font_opt=""
for f in /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf \
         /usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf; do
    if [ -f "$f" ]; then font_opt="-font $f"; break; fi
done

# No Xing/Info frame (-t): the files are played back to back as one endless stream.
"$synth" --list | while IFS='|' read -r file title artist from to; do
    "$lame" --quiet -t -b 128 --cbr --resample 44.1 "$work/$file.wav" "$out/audio/$file.mp3"
    # shellcheck disable=SC2086 # font_opt is either empty or two words on purpose
    "$convert" -size 400x400 "gradient:$from-$to" \
        -fill "rgba(255,255,255,0.14)" -draw "circle 200,170 200,40" \
        -fill "rgba(0,0,0,0.45)" -draw "circle 200,170 200,150" \
        -fill "rgba(255,255,255,0.55)" -draw "circle 200,170 200,162" \
        $font_opt -fill white -gravity south \
        -pointsize 30 -annotate +0+70 "$title" \
        -pointsize 20 -fill "rgba(255,255,255,0.8)" -annotate +0+38 "$artist" \
        "$out/art/$file.png"
done

banner() { # name from to title
    # shellcheck disable=SC2086
    "$convert" -size 1200x360 "gradient:$2-$3" \
        -fill "rgba(255,255,255,0.08)" -draw "circle 1050,60 1050,330" \
        -fill "rgba(255,255,255,0.06)" -draw "circle 150,380 150,200" \
        $font_opt -fill white -gravity west -pointsize 64 -annotate +60+0 "$4" \
        -quality 85 "$out/promo/$1.jpg"
}
banner banner-1 "#c45e1a" "#5a1f2b" "Valley Nights Live"
banner banner-2 "#1f4e79" "#0e1726" "Folk in the Square"
banner banner-3 "#3d7c7a" "#0f2324" "Ilvo FM on your phone"

thumb() { # name from to letter
    # shellcheck disable=SC2086
    "$convert" -size 160x160 "gradient:$2-$3" $font_opt -fill white -gravity center \
        -pointsize 72 -annotate +0+0 "$4" "$out/promo/$1.png"
}
thumb ad-1 "#8e3b6b" "#24102a" "M"
thumb ad-2 "#6b8e23" "#203015" "T"

# shellcheck disable=SC2086
"$convert" -size 240x72 "gradient:#2b2b2b-#111111" \
    -fill "#c45e1a" -draw "roundrectangle 10,14 58,58 8,8" \
    $font_opt -fill white -gravity west -pointsize 18 -annotate +70-10 "Hosted by" \
    -pointsize 22 -annotate +70+14 "Example Cast" "$out/hosting-badge.png"

touch "$out/.stamp"
