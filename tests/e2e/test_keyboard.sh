#!/usr/bin/env bash
# The player with the keyboard alone, keys typed as a user types them. An
# unattended start (--reproducir) whose first track is missing brings the
# error box up by itself: it takes the keyboard, so Return answers it where
# the pointer is nowhere near it and no window manager gives it the focus.
# Then Tab leaves the track list and reaches PARAR, which shows a focus mark;
# Space stops, Return plays again, F1 opens the help page, Ctrl+, the settings
# window, which Escape closes; Tab reaches "Más información", whose window
# Return opens, Return opens its first link and Escape closes it; Ctrl+Q ends
# the player as "X" does. Run bare and under openbox (TANDEMIA_E2E_WM=openbox).
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"

main_name="Tandemia Reproductor multimedia"
media=$E2E_TMP/media
mkdir -p "$media"
e2e_tone "$media/t1.wav" 60 440 'Tono uno'
e2e_write_config "$E2E_RUN/config.ini" 5 1 0
e2e_write_list "$E2E_RUN/lista_1.dat" "$media/no-existe.wav" "$media/t1.wav"
printf '<html><body>Ayuda</body></html>\n' >"$E2E_RUN/manual.html"
e2e_fake_browser

log_lines() { cat "$E2E_RUN"/registro-*.csv 2>/dev/null | grep -c ";$1" ; }
at_least() { [ "$(log_lines "$1")" -ge "$2" ]; }
# key KEYS...: typed to whichever window has the keyboard.
key() { xdotool key "$@"; sleep 0.3; }

e2e_start_x
# The pointer lies in a corner, away from every window: a key goes nowhere
# unless a window holds the keyboard.
xdotool mousemove 0 0
e2e_start_audio
e2e_start_player --reproducir
box=$(e2e_wait_window "Tandemia" 10) || e2e_fail "no error box for the missing first track"
sleep 0.5
key Return
e2e_wait_gone "Tandemia" 5 || {
  e2e_screenshot box-without-keyboard >/dev/null
  e2e_fail "the error box did not take the keyboard: Return did not answer it"
}
e2e_wait_gone "About" 12 || e2e_fail "the about window stayed"
e2e_poll 50 at_least emitido 1 || e2e_fail "the second track did not start"

# The focus is in the track list; Tab goes through the announcement list and
# the check box to PARAR (REPRODUCIR is disabled while playing).
e2e_key "$main" Tab
before=$(e2e_screenshot before-parar "$main")
e2e_key "$main" Tab
e2e_key "$main" Tab
sleep 0.3
marked=$(e2e_screenshot parar-focused "$main")
read -r px py pw ph <<<"${E2E_PLACES[main.SpeedButton6]}"
convert "$before" -crop "${pw}x${ph}+${px}+${py}" +repage "$E2E_TMP/plain.png"
convert "$marked" -crop "${pw}x${ph}+${px}+${py}" +repage "$E2E_TMP/marked.png"
differ=$(compare -metric AE "$E2E_TMP/plain.png" "$E2E_TMP/marked.png" null: 2>&1)
[ "${differ%% *}" -gt 20 ] 2>/dev/null || e2e_fail "PARAR shows no focus mark ($differ pixels differ)"
e2e_key "$main" space
e2e_poll 50 at_least parado 1 || e2e_fail "Space on PARAR did not stop"
# The focus went back to REPRODUCIR.
e2e_key "$main" Return
e2e_poll 50 at_least emitido 2 || e2e_fail "Return on REPRODUCIR did not play"

e2e_key "$main" F1
e2e_wait_opened 1 5 || e2e_fail "F1 did not open the help page"
grep -q 'manual\.html' "$E2E_OPENED" || e2e_fail "F1 opened $(cat "$E2E_OPENED"), not the help page"

e2e_key "$main" ctrl+comma
e2e_wait_window "Configuración" 5 >/dev/null || e2e_fail "Ctrl+, did not open the settings window"
sleep 0.3
key Escape
e2e_wait_gone "Configuración" 5 || e2e_fail "Escape did not close the settings window"

# From PARAR (where the focus went after REPRODUCIR), Tab to "Más información".
e2e_key "$main" Tab
e2e_key "$main" Return
info=$(e2e_wait_window "Información $(e2e_build_setting TANDEMIA_VENDOR_PHONE '902 123 456')" 5) ||
  e2e_fail "Return on \"Más información\" did not open the information window"
sleep 0.3
key Return
e2e_wait_opened 2 5 || e2e_fail "Return on the information window's first link opened nothing"
grep -q 'horarios\.html' "$E2E_OPENED" || e2e_fail "the first link opened $(tail -n 1 "$E2E_OPENED")"
key Escape
e2e_wait_gone "Información $(e2e_build_setting TANDEMIA_VENDOR_PHONE '902 123 456')" 5 ||
  e2e_fail "Escape did not close the information window"

e2e_key "$main" ctrl+q
e2e_wait_exit 10 || e2e_fail "Ctrl+Q did not end the player"
[ "$E2E_STATUS" -eq 0 ] || e2e_fail "the player ended with status $E2E_STATUS after Ctrl+Q"
exit 0
