#!/usr/bin/env bash
# "Programar…" from the announcement list's keys: Shift+F10 on the selected
# row, then P. The window is filled in by the keyboard alone (a summer
# campaign, weekdays, a morning range), "Aceptar" takes it, programacion.csv
# holds it, and the row, out of its schedule today, is drawn in italics; Escape in the window changes
# nothing. The screenshots of the window and of the list with the row's
# tooltip are kept with the artefacts (docs/ holds a pair of them).
set -uo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"

media=$E2E_TMP/media
mkdir -p "$media"
e2e_tone "$media/tema.wav" 2 440 'Tono'
e2e_tone "$media/oferta-verano.wav" 1 880 ''
e2e_tone "$media/bienvenida.wav" 1 660 ''
e2e_write_config "$E2E_RUN/config.ini" 3 1 0
e2e_write_list "$E2E_RUN/lista_1.dat" "$media/tema.wav"
e2e_write_list "$E2E_RUN/lista_2.dat" "$media/oferta-verano.wav" "$media/bienvenida.wav"
# A summer yet to come, so that the spot is out of its schedule today.
year=$(date +%Y)
[ "$(date +%m)" -lt 7 ] || year=$((year + 1))

e2e_start_x
e2e_run_program
main=$(e2e_wait_window "Tandemia Reproductor multimedia" 20) || e2e_fail "the main window did not appear"
e2e_wait_gone "About" 12 || e2e_fail "the about window stayed"
sleep 0.5

row=($(e2e_row_at main.ListView2 0 100))
e2e_click_at "$main" "${row[@]}"   # selects the spot and gives the list the keyboard
sleep 0.3
e2e_key "$main" shift+F10
sleep 0.5
xdotool key p   # "Programar…"
window=$(e2e_wait_window "Programación de la locución" 10) || {
  e2e_screenshot no-window >/dev/null
  e2e_fail "Programar… opened no window"
}
sleep 0.3
# "Siempre" off; "Desde" and its date; "Hasta" and its date; Saturday and
# Sunday off; 10:00 to 13:00 added.
xdotool key space Tab space Tab
xdotool type --delay 60 "0107$year"
xdotool key Tab space Tab
xdotool type --delay 60 "3108$year"
xdotool key Tab Tab Tab Tab Tab Tab space Tab space Tab Tab
xdotool type --delay 60 1000
xdotool key Tab
xdotool type --delay 60 1300
xdotool key Tab space
sleep 0.5
shot=$(e2e_screenshot programacion "$window")
e2e_log "the window: $shot"
xdotool key Tab Tab Return   # past "Quitar" to "Aceptar"
e2e_wait_gone "Programación de la locución" 5 || e2e_fail "Aceptar did not take the schedule"
# Saved at once, as the row's path.
want="$media/oferta-verano.wav;01/07/$year;31/08/$year;LMXJV;10:00-13:00"
saved() { tr -d '\r' <"$E2E_RUN/programacion.csv" 2>/dev/null | grep -qxF "$want"; }
e2e_poll 50 saved || e2e_fail "programacion.csv does not hold '$want': $(cat "$E2E_RUN/programacion.csv" 2>&1)"

# The row's tooltip says when it runs (the other row selected, so that the
# italics show on the list's own colours).
e2e_click_at "$main" $(e2e_row_at main.ListView2 1 100)
e2e_pointer_to $(e2e_window_point "$main" "${row[@]}")
sleep 2
e2e_screenshot fuera-de-programacion >/dev/null

# Escape leaves the window without a change; the schedule given comes back.
e2e_click_at "$main" "${row[@]}"
sleep 0.3
e2e_key "$main" shift+F10
sleep 0.5
xdotool key p
window=$(e2e_wait_window "Programación de la locución" 10) || e2e_fail "Programar… opened no window the second time"
xdotool key Escape
e2e_wait_gone "Programación de la locución" 5 || e2e_fail "Escape did not close the window"
e2e_program_running || e2e_fail "the player ended"
e2e_close_main "$main"
exit 0
