#!/usr/bin/env bash
# The state files survive a run: prepared settings and a track list are loaded
# at start-up and written back at the close, byte for byte as they should be.
# The prepared files use LF line ends and other numbers in the ignored lines,
# so an unchanged file cannot pass for a rewritten one.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"

# N = 2, M = 1, random order on; lines 1 to 3 are read and ignored.
printf '7\n8\n9\n2\n1\n1\n' >"$E2E_RUN/config.ini"
# Row 0 played (one blank), its path with accented letters in Windows-1252
# ("música", "canción"); row 1 last started, with its duration. A byte 1A
# ends the rows; what follows it is no row, and the close writes it back as
# it was.
accented=$(printf '/srv/m\xfasica/canci\xf3n de prueba.mp3')
printf ' \n%s\n02:05\n/srv/musica/dos.wav\n\x1a\n/srv/tras/el-fin.mp3\n' "$accented" >"$E2E_RUN/lista_1.dat"

e2e_start_player
# The files are read at the first 100 ms tick; give it ample time.
sleep 1.5
e2e_screenshot loaded "$main" >/dev/null
e2e_close_main "$main"

e2e_expect_file_bytes "$E2E_RUN/config.ini" '1\r\n1\r\n1\r\n2\r\n1\r\n1\r\n'
e2e_expect_file_bytes "$E2E_RUN/lista_1.dat" \
  ' \r\n/srv/m\xfasica/canci\xf3n de prueba.mp3\r\n02:05\r\n/srv/musica/dos.wav\r\n\x1a\n/srv/tras/el-fin.mp3\n'
# The announcement list stayed empty, so its file is not made.
[ ! -e "$E2E_RUN/lista_2.dat" ] || e2e_fail "lista_2.dat was written for an empty announcement list"
left=$(cd "$E2E_RUN" && ls -A | tr '\n' ' ')
[ "$left" = ".tandemia.lock config.ini lista_1.dat " ] || e2e_fail "the start folder holds '$left'"

# A second run loads what the first one wrote and writes it back unchanged.
cp "$E2E_RUN/lista_1.dat" "$E2E_TMP/first-lista_1.dat"
e2e_run_program
main=$(e2e_wait_window "Tandemia Reproductor multimedia" 20) || e2e_fail "the main window did not appear again"
sleep 1.5
e2e_close_main "$main"
cmp -s "$E2E_RUN/lista_1.dat" "$E2E_TMP/first-lista_1.dat" ||
  e2e_fail "lista_1.dat changed over a second run that only loaded it"
e2e_expect_file_bytes "$E2E_RUN/config.ini" '1\r\n1\r\n1\r\n2\r\n1\r\n1\r\n'
exit 0
