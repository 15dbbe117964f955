#!/usr/bin/env bash
# Rows whose file is gone, as the user sees them: greyed in the list (the
# pixels of the text), with the tooltip "No se encuentra el archivo" under the
# pointer, while the row of a file that is there stays black and shows no
# tooltip; the state files are written back unchanged.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"

media=$E2E_TMP/media
mkdir -p "$media"
e2e_tone "$media/t1.wav" 2 440 'Tono uno'
printf '1\r\n1\r\n1\r\n2\r\n1\r\n0\r\n' >"$E2E_RUN/config.ini"
printf '03:25\r\n%s\r\n \r\n%s\r\n' "$media/t1.wav" "$media/perdido.wav" >"$E2E_RUN/lista_1.dat"
cp "$E2E_RUN/lista_1.dat" "$E2E_TMP/lista_1.before"

e2e_start_x
e2e_run_program
main=$(e2e_wait_window "Tandemia Reproductor multimedia" 20) || e2e_fail "the main window did not appear"
e2e_wait_gone "About" 12 || e2e_fail "the about window stayed"
sleep 0.5
shot=$(e2e_screenshot lists "$main")

# The darkest pixel of a row's path cell is the colour of its text.
darkest() {  # ROW: prints "R G B"
  local left top height
  read -r left _ _ _ <<<"$(e2e_place_of main.ListView1)"
  read -r top height <<<"$(e2e_row_band main.ListView1 "$1")"
  convert "$shot" -crop "170x$height+$((left + 64))+$top" +repage txt:- 2>/dev/null |
    sed -n 's/^[^(]*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p' |
    awk '{ s = $1 + $2 + $3; if (min == "" || s < min) { min = s; c = $0 } } END { print c }'
}
read -r r1 g1 b1 <<<"$(darkest 0)"
read -r r2 g2 b2 <<<"$(darkest 1)"
e2e_log "the darkest pixel of row 1: $r1 $g1 $b1; of row 2: $r2 $g2 $b2"
[ "${r1:-255}" -lt 60 ] || e2e_fail "the row of a file that is there is not drawn in black ($r1 $g1 $b1)"
[ "${r2:-0}" -ge 100 ] && [ "${r2:-255}" -le 160 ] && [ "$r2" = "${b2:-}" ] ||
  e2e_fail "the row of a missing file is not greyed ($r2 $g2 $b2)"

# The tooltip under the pointer (Qt shows tooltips in the active window): a
# small window, which Qt names after the application, over the missing row.
xdotool windowfocus --sync "$main" 2>/dev/null || xdotool windowfocus "$main"
tooltip() {  # the id of the mapped window named "Tandemia" (xdotool does not find it)
  local id
  for id in $(xwininfo -root -children 2>/dev/null | awk '/"Tandemia": \("tandemia"/ { print $1 }'); do
    xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' && { echo "$id"; return; }
  done
}
has_tooltip() { [ -n "$(tooltip)" ]; }
p=($(e2e_window_point "$main" $(e2e_row_at main.ListView1 0 142)))
e2e_pointer_to $((p[0] - 300)) "${p[1]}"
e2e_pointer_to "${p[0]}" "${p[1]}"
sleep 1.5
e2e_screenshot tooltip-present >/dev/null
[ -z "$(tooltip)" ] || e2e_fail "a tooltip came up over the row of a file that is there"
p=($(e2e_window_point "$main" $(e2e_row_at main.ListView1 1 142)))
e2e_pointer_to "${p[0]}" "${p[1]}"
e2e_poll 30 has_tooltip
tip=$(tooltip)
e2e_screenshot tooltip-missing >/dev/null
[ -n "$tip" ] || e2e_fail "no tooltip over the row of the missing file"
read -r _ _ tip_w tip_h <<<"$(e2e_geometry "$tip")"
[ "$tip_h" -lt 40 ] && [ "$tip_w" -gt 100 ] && [ "$tip_w" -lt 300 ] ||
  e2e_fail "the window over the missing row is ${tip_w}x${tip_h}, not a one-line tooltip"
e2e_program_running || e2e_fail "the player ended"
e2e_close_main "$main"
cmp -s "$E2E_RUN/lista_1.dat" "$E2E_TMP/lista_1.before" || e2e_fail "lista_1.dat changed"
exit 0
