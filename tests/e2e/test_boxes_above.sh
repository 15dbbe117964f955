#!/usr/bin/env bash
# The program's boxes lie above its windows that stay on top: with the track
# browser open in its place over the main window, the error box of a track
# that cannot be opened, and then the removal question, each open above the
# browser, where the user can read and answer them. (A window manager keeps
# stay-on-top windows above ordinary ones, so a box without that hint would
# open hidden beneath the browser.) Run bare and under openbox
# (TANDEMIA_E2E_WM=openbox).
set -uo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"

# A track of 3 s, then one that cannot be opened.
e2e_tone "$E2E_RUN/tono.wav" 3 440 'Tono'
e2e_write_list "$E2E_RUN/lista_1.dat" "$E2E_RUN/tono.wav" "$E2E_RUN/no-existe.wav"

e2e_start_x
e2e_start_audio
e2e_run_program
main=$(e2e_wait_window "Tandemia Reproductor multimedia" 20) || e2e_fail "the main window did not appear"
e2e_wait_gone "About" 12 || e2e_fail "the about window stayed"
sleep 0.3

# REPRODUCIR, then "Agregar Temas" while the first track plays: the failure
# comes once it has ended, with the browser open.
e2e_click_on "$main" main.SpeedButton4   # REPRODUCIR
e2e_click_on "$main" main.SpeedButton3   # Agregar Temas
tracks=$(e2e_wait_window "Acceso a librerias de temas" 5) || e2e_fail "the track browser did not open"
box=$(e2e_wait_window "Tandemia" 5) || e2e_fail "no error box for the missing track"
sleep 0.3
e2e_above "$box" "$tracks" || { e2e_screenshot error-box-hidden >/dev/null; e2e_fail "the error box opened beneath the track browser"; }
e2e_key "$box" Return
e2e_wait_gone "Tandemia" 5 || e2e_fail "Return did not answer the error box"
# PARAR lies under the browser: the browser is closed for it and opened again
# (in the same place).
e2e_click_on "$tracks" browser.BitBtn1   # Terminar
e2e_wait_gone "Acceso a librerias de temas" 5 || e2e_fail "\"Terminar\" did not hide the track browser"
e2e_click_on "$main" main.SpeedButton6   # PARAR
e2e_click_on "$main" main.SpeedButton3   # Agregar Temas
tracks=$(e2e_wait_window "Acceso a librerias de temas" 5) || e2e_fail "the track browser did not open again"

# "Quitar locuciones", at its right end, which the browser leaves free.
e2e_click_on "$main" main.remove_spots_end   # Quitar locuciones
question=$(e2e_wait_window "Atención" 5) || e2e_fail "no removal question"
sleep 0.3
e2e_above "$question" "$tracks" || { e2e_screenshot question-hidden >/dev/null; e2e_fail "the removal question opened beneath the track browser"; }
e2e_key "$question" Escape
e2e_wait_gone "Atención" 5 || e2e_fail "Escape did not answer the removal question"

e2e_click_on "$tracks" browser.BitBtn1   # Terminar
e2e_wait_gone "Acceso a librerias de temas" 5 || e2e_fail "\"Terminar\" did not hide the track browser"
e2e_close_main "$main"
exit 0
