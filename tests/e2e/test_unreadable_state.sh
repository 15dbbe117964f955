#!/usr/bin/env bash
# A config.ini that is there but cannot be read (here a folder of that name,
# which root cannot read either) is skipped at start-up without a word, and
# the close leaves it as it is: one box says so with the system's text, and
# the player ends with the other files saved.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"

mkdir "$E2E_RUN/config.ini"
printf 'lo que el usuario guarda\n' >"$E2E_RUN/config.ini/dentro"
# LF line ends: the save rewrites them CR LF.
printf ' \n/srv/musica/uno.mp3\n\n/srv/musica/dos.mp3\n' >"$E2E_RUN/lista_1.dat"

e2e_start_player
sleep 1.5
[ -z "$(e2e_windows "Tandemia")" ] || { e2e_screenshot start-box; e2e_fail "a box came at start-up"; }
e2e_wait_gone "About" 12 || e2e_fail "the about window stayed"

e2e_click_on "$main" main.SpeedButton1   # X
box=$(e2e_wait_window "Tandemia" 5) || { e2e_screenshot no-box; e2e_fail "the close did not say that config.ini was left as it was"; }
e2e_screenshot left-as-it-was >/dev/null
e2e_key "$box" Return
e2e_wait_exit 10 || { e2e_screenshot still-open; e2e_fail "the player did not end after the box was answered"; }
[ "$E2E_STATUS" -eq 0 ] || e2e_fail "the player ended with status $E2E_STATUS"

[ -d "$E2E_RUN/config.ini" ] || e2e_fail "config.ini was replaced"
[ "$(cat "$E2E_RUN/config.ini/dentro")" = "lo que el usuario guarda" ] || e2e_fail "what config.ini held was changed"
e2e_expect_file_bytes "$E2E_RUN/lista_1.dat" ' \r\n/srv/musica/uno.mp3\r\n\r\n/srv/musica/dos.mp3\r\n'
exit 0
