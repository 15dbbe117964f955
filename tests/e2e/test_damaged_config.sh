#!/usr/bin/env bash
# A config.ini whose fourth line is not a number: one error box at start-up,
# the lists are not loaded although their files are there, and the close writes
# a sound config.ini while leaving the list files exactly as they were.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"

printf '1\n1\n1\nabc\n4\n1\n' >"$E2E_RUN/config.ini"
# LF line ends: a list file rewritten by the player would show CR LF.
printf ' \n/srv/musica/uno.mp3\n\n/srv/musica/dos.mp3\n' >"$E2E_RUN/lista_1.dat"
printf '\n/srv/locuciones/oferta.wav\n' >"$E2E_RUN/lista_2.dat"
cp "$E2E_RUN/lista_1.dat" "$E2E_TMP/lista_1.before"
cp "$E2E_RUN/lista_2.dat" "$E2E_TMP/lista_2.before"

e2e_start_player

# The error box is captioned with the application title.
box=$(e2e_wait_window "Tandemia" 5) || { e2e_screenshot no-box; e2e_fail "no error box for the damaged config.ini"; }
e2e_screenshot error-box >/dev/null
sleep 1.5
count=$(e2e_windows "Tandemia" | wc -l)
[ "$count" -eq 1 ] || e2e_fail "$count boxes are shown for one damaged config.ini"
e2e_key "$box" Return
e2e_wait_gone "Tandemia" 5 || e2e_fail "the error box did not close with Enter"
sleep 1.5
[ -z "$(e2e_windows "Tandemia")" ] || { e2e_screenshot second-box; e2e_fail "a second box came after the first was closed"; }
e2e_program_running || e2e_fail "the player ended after the error"

e2e_wait_gone "About" 12 || e2e_fail "the about window stayed"
e2e_screenshot after-error "$main" >/dev/null
e2e_close_main "$main"

# The settings kept their first values (line 5 was never reached) and random
# order is off; the lists stayed empty, so their files are untouched.
e2e_expect_file_bytes "$E2E_RUN/config.ini" '1\r\n1\r\n1\r\n1\r\n1\r\n0\r\n'
cmp -s "$E2E_RUN/lista_1.dat" "$E2E_TMP/lista_1.before" || e2e_fail "lista_1.dat was changed although it was never loaded"
cmp -s "$E2E_RUN/lista_2.dat" "$E2E_TMP/lista_2.before" || e2e_fail "lista_2.dat was changed although it was never loaded"

# The next start finds a sound config.ini and loads both lists.
e2e_run_program
main=$(e2e_wait_window "Tandemia Reproductor multimedia" 20) || e2e_fail "the main window did not appear again"
sleep 1.5
[ -z "$(e2e_windows "Tandemia")" ] || e2e_fail "an error box came at the start after the repair"
e2e_close_main "$main"
e2e_expect_file_bytes "$E2E_RUN/lista_1.dat" ' \r\n/srv/musica/uno.mp3\r\n\r\n/srv/musica/dos.mp3\r\n'
e2e_expect_file_bytes "$E2E_RUN/lista_2.dat" '\r\n/srv/locuciones/oferta.wav\r\n'
exit 0
