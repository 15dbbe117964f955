#!/usr/bin/env bash
# The program's boxes lie above its windows that stay on top, and stay there.
# With the information window open, the error box of a track that cannot be
# opened comes above it, and a click on the information window (which a
# window manager answers by raising it) leaves the box above it until it is
# answered. With the track browser open in its place over the main window, the
# error box of the next such track, and then the removal question, each open
# above the browser, where the user can read and answer them. The removal
# question, asked with Delete in the track list, stays above the information
# window clicked too. (A window manager keeps stay-on-top windows above
# ordinary ones, so a box without that hint would open hidden beneath the
# browser.) Run bare and under openbox (TANDEMIA_E2E_WM=openbox).
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"

# Tracks of 3 s and 10 s, each followed by one that cannot be opened.
e2e_tone "$E2E_RUN/tono.wav" 3 440 'Tono'
e2e_tone "$E2E_RUN/tono2.wav" 10 620 'Tono dos'
e2e_write_list "$E2E_RUN/lista_1.dat" "$E2E_RUN/tono.wav" "$E2E_RUN/no-existe.wav" \
  "$E2E_RUN/tono2.wav" "$E2E_RUN/tampoco.wav"
info_name="Información $(e2e_build_setting TANDEMIA_VENDOR_PHONE '902 123 456')"

# stays_above BOX WINDOW WHAT: BOX lies above WINDOW, also after a click on
# WINDOW's top left corner (its frame, where no control lies).
stays_above() {
  e2e_poll 20 e2e_above "$1" "$2" || { e2e_screenshot "$3-hidden" >/dev/null; e2e_fail "the $3 opened beneath the $4"; }
  e2e_click_at "$2" 10 10
  sleep 0.6
  e2e_above "$1" "$2" || { e2e_screenshot "$3-covered" >/dev/null; e2e_fail "a click on the $4 covered the $3"; }
}

e2e_start_player
e2e_wait_gone "About" 12 || e2e_fail "the about window stayed"
sleep 0.3

# REPRODUCIR, then the information window while the first track plays: the
# failure comes once it has ended.
e2e_click_on "$main" main.SpeedButton4   # REPRODUCIR
e2e_click_on "$main" main.SpeedButton10  # Pulse Aquí para mas información
info=$(e2e_wait_window "$info_name" 5) || e2e_fail "the information window did not open"
box=$(e2e_wait_window "Tandemia" 8) || e2e_fail "no error box for the missing track"
sleep 0.3
stays_above "$box" "$info" "error box" "information window"
e2e_key "$box" Return
e2e_wait_gone "Tandemia" 5 || e2e_fail "Return did not answer the error box"
e2e_click_on "$info" info.Button1       # Cerrar
e2e_wait_gone "$info_name" 5 || e2e_fail "\"Cerrar\" did not hide the information window"

# "Agregar Temas" while the next track plays: its failure comes with the
# browser open.
e2e_click_on "$main" main.SpeedButton3   # Agregar Temas
tracks=$(e2e_wait_window "Acceso a librerias de temas" 5) || e2e_fail "the track browser did not open"
box=$(e2e_wait_window "Tandemia" 15) || e2e_fail "no error box for the second missing track"
sleep 0.3
e2e_poll 20 e2e_above "$box" "$tracks" || { e2e_screenshot error-box-hidden >/dev/null; e2e_fail "the error box opened beneath the track browser"; }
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
e2e_poll 20 e2e_above "$question" "$tracks" || { e2e_screenshot question-hidden >/dev/null; e2e_fail "the removal question opened beneath the track browser"; }
e2e_key "$question" Escape
e2e_wait_gone "Atención" 5 || e2e_fail "Escape did not answer the removal question"

e2e_click_on "$tracks" browser.BitBtn1   # Terminar
e2e_wait_gone "Acceso a librerias de temas" 5 || e2e_fail "\"Terminar\" did not hide the track browser"

# Delete in the track list (where the focus is) asks, with the information
# window open.
e2e_click_on "$main" main.SpeedButton10  # Pulse Aquí para mas información
info=$(e2e_wait_window "$info_name" 5) || e2e_fail "the information window did not open again"
e2e_key "$main" Delete
question=$(e2e_wait_window "Atención" 5) || e2e_fail "no removal question from Delete"
sleep 0.3
stays_above "$question" "$info" "removal question" "information window"
e2e_key "$question" Escape
e2e_wait_gone "Atención" 5 || e2e_fail "Escape did not answer the removal question"
e2e_click_on "$info" info.Button1       # Cerrar
e2e_wait_gone "$info_name" 5 || e2e_fail "\"Cerrar\" did not hide the information window"
e2e_close_main "$main"
exit 0
