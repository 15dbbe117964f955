#!/usr/bin/env bash
# Rows whose file is gone, as the user sees them: greyed in the list (the
# pixels of the text), with the tooltip "No se encuentra el archivo" under the
# pointer (below the whole path over the path), while the row of a file that
# is there stays black and its tooltip is its path alone; the state files are
# written back unchanged. A row of a damaged list that holds the path of a file
# that is there, a NUL byte and more names no file: it is greyed too.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"

media=$E2E_TMP/media
mkdir -p "$media"
e2e_tone "$media/t1.wav" 2 440 'Tono uno'
e2e_write_config "$E2E_RUN/config.ini" 2 1 0
printf '03:25\r\n%s\r\n \r\n%s\r\n\r\n%s\0junk\r\n' "$media/t1.wav" "$media/perdido.wav" "$media/t1.wav" \
  >"$E2E_RUN/lista_1.dat"
cp "$E2E_RUN/lista_1.dat" "$E2E_TMP/lista_1.before"

e2e_start_player --no-audio
e2e_wait_gone "About" 12 || e2e_fail "the about window stayed"
sleep 0.5
shot=$(e2e_screenshot lists "$main")

# ListView1 lies at 8,144; below its header the rows' texts are 13 px apart.
# The darkest pixel of a row's path cell is the colour of its text; each crop
# stops short of the next row's text.
darkest() {  # Y-TOP: prints "R G B"
  convert "$shot" -crop "170x10+72+$1" +repage txt:- 2>/dev/null |
    sed -n 's/^[^(]*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p' |
    awk '{ s = $1 + $2 + $3; if (min == "" || s < min) { min = s; c = $0 } } END { print c }'
}
read -r r1 g1 b1 <<<"$(darkest 162)"
read -r r2 g2 b2 <<<"$(darkest 177)"
read -r r3 g3 b3 <<<"$(darkest 187)"
e2e_log "the darkest pixel of row 1: $r1 $g1 $b1; of row 2: $r2 $g2 $b2; of row 3: $r3 $g3 $b3"
[ "${r1:-255}" -lt 60 ] || e2e_fail "the row of a file that is there is not drawn in black ($r1 $g1 $b1)"
# grey R G B: a grey text's darkest pixel. Where no pixel of the crop is wholly
# covered by a glyph (the folder's random name decides which glyphs it holds),
# that pixel is the grey blended a little with the list's faintly yellow
# ground, so blue may lie a few steps under red.
grey() { [ "${1:-0}" -ge 100 ] && [ "${1:-255}" -le 160 ] && [ $(($1 - ${3:-0})) -ge 0 ] && [ $(($1 - ${3:-0})) -le 4 ]; }
grey "$r2" "$g2" "$b2" || e2e_fail "the row of a missing file is not greyed ($r2 $g2 $b2)"
grey "$r3" "$g3" "$b3" || e2e_fail "the row whose path holds a NUL byte is not greyed ($r3 $g3 $b3)"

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
tooltip_height() { local g; g=($(e2e_geometry "$(tooltip)" 2>/dev/null)) && echo "${g[3]}" || echo 0; }
# Over the path of the file that is there: its whole path, on one line.
p=($(e2e_window_point "$main" 150 166))
e2e_pointer_to $((p[0] - 300)) "${p[1]}"
e2e_pointer_to "${p[0]}" "${p[1]}"
e2e_poll 30 has_tooltip || e2e_fail "no tooltip over the path of the file that is there"
e2e_screenshot tooltip-present >/dev/null
one_line=$(tooltip_height)
[ "$one_line" -gt 5 ] && [ "$one_line" -lt 40 ] || e2e_fail "the tooltip over a path is $one_line px high, not one line"
# Over the missing row's path: the path and, under it, why the row is grey.
p=($(e2e_window_point "$main" 150 179))
e2e_pointer_to "${p[0]}" "${p[1]}"
_two_lines() { [ "$(tooltip_height)" -gt $((one_line + 5)) ]; }
e2e_poll 30 _two_lines
e2e_screenshot tooltip-missing >/dev/null
_two_lines || e2e_fail "the tooltip over the missing row's path is $(tooltip_height) px high, not two lines"
read -r _ _ tip_w tip_h <<<"$(e2e_geometry "$(tooltip)")"
[ "$tip_h" -lt 60 ] && [ "$tip_w" -gt 100 ] || e2e_fail "the window over the missing row is ${tip_w}x${tip_h}, not a tooltip"
# Over its duration: only why.
p=($(e2e_window_point "$main" 40 179))
e2e_pointer_to "${p[0]}" "${p[1]}"
_one_line() { h=$(tooltip_height); [ "$h" -gt 5 ] && [ "$h" -le $((one_line + 2)) ]; }
e2e_poll 30 _one_line || e2e_fail "the tooltip over the missing row's duration is $(tooltip_height) px high, not one line"
e2e_screenshot tooltip-duration >/dev/null
e2e_program_running || e2e_fail "the player ended"
e2e_close_main "$main"
cmp -s "$E2E_RUN/lista_1.dat" "$E2E_TMP/lista_1.before" || e2e_fail "lista_1.dat changed"
exit 0
