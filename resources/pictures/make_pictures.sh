#!/usr/bin/env bash
# Draws every picture of the player with ImageMagick into this folder.
# The PNGs are committed; run this again only after changing a picture here.
# Needs: imagemagick, fonts-dejavu-core, fonts-liberation2.
set -euo pipefail
cd "$(dirname "$0")"

SANS_BOLD=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
NARROW_BOLD=/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf
NARROW=/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf
for f in "$SANS_BOLD" "$NARROW_BOLD" "$NARROW"; do
  [ -r "$f" ] || { echo "make_pictures.sh: font $f is missing" >&2; exit 1; }
done

# No time stamps in the files, so that drawing again gives the same bytes.
STABLE=(-define png:exclude-chunks=date,time,tIME -strip)

# button OUT WIDTH HEIGHT RADIUS TOP BOTTOM EDGE TEXT_COLOUR FONT SIZE TEXT
# A rounded button with a vertical gradient, a thin edge, a soft shine on its
# upper half and its label centred. The corners outside the rounding are
# transparent.
button() {
  local out=$1 w=$2 h=$3 r=$4 top=$5 bottom=$6 edge=$7 ink=$8 font=$9 size=${10} text=${11}
  local x1=$((w - 1)) y1=$((h - 1)) half=$((h / 2))
  convert -size "${w}x${h}" "gradient:${top}-${bottom}" \
    \( -size "${w}x${h}" xc:black -fill white -draw "roundrectangle 0,0,${x1},${y1},${r},${r}" \) \
    -alpha off -compose CopyOpacity -composite -compose Over \
    -fill 'rgba(255,255,255,0.22)' -stroke none \
    -draw "roundrectangle 2,1,$((w - 3)),${half},$((r - 1)),$((r - 1))" \
    -fill none -stroke "$edge" -strokewidth 1 \
    -draw "roundrectangle 0.5,0.5,$((w - 2)).5,$((h - 2)).5,${r},${r}" \
    -stroke none -fill "$ink" -font "$font" -pointsize "$size" \
    -gravity center -annotate +0+0 "$text" \
    "${STABLE[@]}" "PNG32:$out"
}

# Orange buttons with dark text: the enabled look.
orange() { button "$1" "$2" 35 9 '#ffc266' '#f07a10' '#9a4a00' '#2b1600' "$SANS_BOLD" "$3" "$4"; }
# The same shape in grey with grey text: the disabled look.
grey() { button "$1" "$2" 35 9 '#e2e2e2' '#a8a8a8' '#7a7a7a' '#6e6e6e' "$SANS_BOLD" "$3" "$4"; }
# Dark buttons with light text.
dark() { button "$1" "$2" "$3" 7 '#5a5a5a' '#1c1c1c' '#000000' '#f4f4f4' "$NARROW_BOLD" "$4" "$5"; }

orange agregar_temas.png 135 11 'Agregar Temas'
orange agregar_locucion.png 135 10.5 'Agregar Locucion'
orange configuracion.png 135 11 'Configuración'

# The play and stop pictures hold the enabled look in the left 135 pixels and
# the disabled look in the right 135 pixels.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for pair in 'reproducir:REPRODUCIR' 'parar:PARAR'; do
  name=${pair%%:*} label=${pair#*:}
  orange "$tmp/on.png" 135 12 "$label"
  grey "$tmp/off.png" 135 12 "$label"
  convert "$tmp/on.png" "$tmp/off.png" -background none +append "${STABLE[@]}" "PNG32:$name.png"
done

dark informacion.png 199 23 9.5 'Pulse Aquí para mas información'
dark ayuda.png 111 24 11 'AYUDA'

# Yellow "ENTRAR" of the information window, which is red behind it.
button entrar.png 130 40 10 '#fff27a' '#f2c300' '#8a6a00' '#3a2a00' "$SANS_BOLD" 15 'ENTRAR'

# The main window's banner, 500 x 68, drawn at 2,2 of a red window. Kept clear
# for what lies over it: "Estas escuchando" at banner 6,30 (88 x 13), the
# now-playing strip at banner 4..321, 44..65, and the "_" and "X" buttons at
# banner 446..494, 0..21, which get a dark patch so that the red "X" and the
# aqua "_" stand out. The name sits to the right, under the buttons, and
# ends before the clipped last four columns.
convert -size 68x500 'gradient:#ff8a2a-#c01818' -rotate -90 \
  -fill 'rgba(255,255,255,0.10)' -stroke none \
  -draw 'circle 420,70 420,6' -draw 'circle 470,-10 470,40' \
  -fill 'rgba(120,0,0,0.18)' -draw 'circle 40,-30 40,40' \
  -fill 'rgba(40,0,0,0.55)' -draw 'roundrectangle 443,-8,507,23,7,7' \
  -fill none -stroke 'rgba(255,235,200,0.55)' -strokewidth 2 \
  -draw 'bezier 110,34 160,20 200,42 250,28' \
  -draw 'bezier 250,28 290,18 310,36 330,26' \
  -stroke 'rgba(255,235,200,0.30)' \
  -draw 'bezier 120,40 170,26 210,48 260,34' \
  -draw 'bezier 260,34 300,24 318,42 330,34' \
  -stroke none -fill 'rgba(80,0,0,0.45)' -font "$SANS_BOLD" -pointsize 28 \
  -gravity NorthWest -annotate +336+29 'Tandemia' \
  -fill '#fff4e0' -annotate +334+27 'Tandemia' \
  -fill '#ffe2c0' -font "$NARROW_BOLD" -pointsize 11 \
  -annotate +8+6 'música y locuciones para su negocio' \
  "${STABLE[@]}" PNG32:banner.png

# The about picture, 300 x 200. Its top 56 rows may be covered by the about
# banner, so the name lies below them.
convert -size 200x300 'gradient:#ff9a3a-#b81414' -rotate -90 \
  -fill 'rgba(255,255,255,0.10)' -stroke none \
  -draw 'circle 250,40 250,-40' -draw 'circle 30,190 30,130' \
  -fill none -stroke 'rgba(255,235,200,0.45)' -strokewidth 2 \
  -draw 'bezier 0,40 60,10 120,60 180,30' -draw 'bezier 180,30 230,10 270,45 300,25' \
  -stroke none -fill 'rgba(80,0,0,0.45)' -font "$SANS_BOLD" -pointsize 40 \
  -gravity North -annotate +2+72 'Tandemia' \
  -fill '#fff4e0' -annotate +0+70 'Tandemia' \
  -fill '#ffe8cc' -font "$NARROW_BOLD" -pointsize 17 -annotate +0+124 'Reproductor multimedia' \
  -fill '#ffffff' -font "$NARROW" -pointsize 13 -annotate +0+160 'v 2.50' \
  -fill none -stroke 'rgba(255,240,220,0.6)' -strokewidth 1 -draw 'rectangle 0.5,0.5,298.5,198.5' \
  "${STABLE[@]}" PNG32:about.png

# The about banner, 300 x 56: the maker's web address.
convert -size 56x300 'gradient:#3a0a0a-#1a1a1a' -rotate -90 \
  -fill none -stroke '#ff9a3a' -strokewidth 2 -draw 'line 0,54 300,54' \
  -stroke none -fill '#ffd9a8' -font "$NARROW" -pointsize 12 \
  -gravity North -annotate +0+6 'Visite nuestra página' \
  -fill '#ffffff' -font "$SANS_BOLD" -pointsize 17 -annotate +0+24 'www.tandemia.example' \
  "${STABLE[@]}" PNG32:about_banner.png

# "Terminar": a double green check mark, 16 x 16.
convert -size 16x16 xc:none -fill none -stroke '#0a7a0a' -strokewidth 2 \
  -draw 'polyline 1,8 4,12 10,3' -draw 'polyline 6,9 9,13 15,4' \
  "${STABLE[@]}" PNG32:terminar.png

# The application icon, 64 x 64: a note over a red-orange rounded square.
convert -size 64x64 'gradient:#ff9a3a-#c01818' \
  \( -size 64x64 xc:black -fill white -draw 'roundrectangle 0,0,63,63,12,12' \) \
  -alpha off -compose CopyOpacity -composite -compose Over \
  -fill 'rgba(255,255,255,0.18)' -draw 'roundrectangle 3,2,60,30,10,10' \
  -fill 'rgba(80,0,0,0.45)' -font "$SANS_BOLD" -pointsize 46 -gravity center -annotate +2+3 '♫' \
  -fill '#fff4e0' -annotate +0+1 '♫' \
  "${STABLE[@]}" PNG32:icon.png

echo "pictures drawn in $(pwd)"
