#!/usr/bin/env bash
# The track list as a user reads and edits it: long paths show their file
# names (the path is elided at its left), the pointer over a path brings the
# whole path as a tooltip, and the Delete key asks the removal question of
# "Quitar temas": Escape keeps the rows, Enter ("Sí") takes out the selected
# one, and the state file written at the close lacks it.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"

# Two deep folders whose names differ only in their first letter, and in the
# first one two files whose names differ only in one word.
deep=$(printf 'x%.0s' {1..60})
media=$E2E_TMP/media
mkdir -p "$media/a$deep" "$media/b$deep"
for f in "a$deep/cancion-final.wav" "b$deep/cancion-final.wav" "a$deep/cancion-nueva.wav"; do
  e2e_tone "$media/$f" 2 440 'Tono'
done
e2e_write_config "$E2E_RUN/config.ini" 2 1 0
e2e_write_list "$E2E_RUN/lista_1.dat" "$media/a$deep/cancion-final.wav" "$media/b$deep/cancion-final.wav" \
  "$media/a$deep/cancion-nueva.wav"

e2e_start_player --no-audio
e2e_wait_gone "About" 12 || e2e_fail "the about window stayed"
sleep 0.5
shot=$(e2e_screenshot lists "$main")

# ListView1's path column on screen: x 69..246 of the window; rows 13 px high
# from y 160. The pixels of a row's path as text.
cell() {  # ROW
  convert "$shot" -crop "172x12+72+$((161 + 13 * $1))" +repage -colorspace Gray -threshold 60% txt:- 2>/dev/null |
    tail -n +2 | awk '{ print $1, $NF }' | md5sum
}
ink() {  # ROW: the dark pixels of the row's path cell
  convert "$shot" -crop "172x12+72+$((161 + 13 * $1))" +repage -colorspace Gray -threshold 60% -negate \
    -format '%[fx:int(mean*w*h)]' info:
}
[ "$(ink 0)" -gt 30 ] || e2e_fail "the first row's path shows no text"
[ "$(cell 0)" = "$(cell 1)" ] || e2e_fail "the path cells show the folders, where the names are the same"
[ "$(cell 0)" != "$(cell 2)" ] || e2e_fail "the path cells do not show the file names, which differ"

# The tooltip over a path: the whole path on one line, wider than the column.
tooltip() {  # the id of the mapped window named "Tandemia"
  local id
  for id in $(xwininfo -root -children 2>/dev/null | awk '/"Tandemia": \("tandemia"/ { print $1 }'); do
    xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' && { echo "$id"; return; }
  done
}
has_tooltip() { [ -n "$(tooltip)" ]; }
xdotool windowfocus --sync "$main" 2>/dev/null || xdotool windowfocus "$main"
p=($(e2e_window_point "$main" 150 166))
e2e_pointer_to $((p[0] - 300)) "${p[1]}"
e2e_pointer_to "${p[0]}" "${p[1]}"
e2e_poll 30 has_tooltip || e2e_fail "no tooltip over the path"
e2e_screenshot tooltip >/dev/null
read -r _ _ tip_w tip_h <<<"$(e2e_geometry "$(tooltip)")"
[ "$tip_h" -lt 40 ] && [ "$tip_w" -gt 500 ] || e2e_fail "the tooltip over the path is ${tip_w}x${tip_h}, not the whole path on one line"
e2e_pointer_to $((p[0] - 300)) "${p[1]}"

# Delete on the second row: the question; Escape answers "No".
e2e_click_at "$main" 150 179
e2e_key "$main" Delete
box=$(e2e_wait_window "Atención" 5) || e2e_fail "Delete did not ask the removal question"
e2e_screenshot question >/dev/null
e2e_key "$box" Escape
e2e_wait_gone "Atención" 5 || e2e_fail "the question did not close on Escape"
# Again, answered with Enter: "Sí" is the default.
e2e_key "$main" Delete
box=$(e2e_wait_window "Atención" 5) || e2e_fail "Delete did not ask the second time"
e2e_key "$box" Return
e2e_wait_gone "Atención" 5 || e2e_fail "the question did not close on Enter"
sleep 0.3
e2e_screenshot after-delete "$main" >/dev/null
e2e_close_main "$main"
e2e_expect_file_bytes "$E2E_RUN/lista_1.dat" \
  "\r\n$media/a$deep/cancion-final.wav\r\n\r\n$media/a$deep/cancion-nueva.wav\r\n"
exit 0
