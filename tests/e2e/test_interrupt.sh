#!/usr/bin/env bash
# Ctrl+C (SIGINT) and Ctrl+\ (SIGQUIT) in the terminal the player runs from
# save like a close: the random order turned on with the check box is in
# config.ini afterwards, the track list is written back, and the player ends
# with status 0.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"

e2e_start_x
for sig in INT QUIT; do
  # N = 3, M = 2, list order; a track list with CR LF missing after its last
  # line, so that an unchanged file cannot pass for one written back.
  e2e_write_config "$E2E_RUN/config.ini" 3 2 0
  printf '\r\n/srv/musica/uno.mp3' >"$E2E_RUN/lista_1.dat"
  e2e_run_program
  main=$(e2e_wait_window "Tandemia Reproductor multimedia" 20) || e2e_fail "the main window did not appear ($sig)"
  e2e_wait_gone "About" 12 || e2e_fail "the about window stayed ($sig)"
  sleep 0.5   # the files are read at the first 100 ms tick
  e2e_click_on "$main" main.random_mark
  sleep 0.3
  kill "-$sig" "$E2E_PID"
  e2e_wait_exit 10 || e2e_fail "the player did not end within 10 s of SIG$sig"
  [ "$E2E_STATUS" -eq 0 ] || e2e_fail "the player ended with status $E2E_STATUS after SIG$sig"
  e2e_expect_file_bytes "$E2E_RUN/config.ini" '1\r\n1\r\n1\r\n3\r\n2\r\n1\r\n'
  e2e_expect_file_bytes "$E2E_RUN/lista_1.dat" '\r\n/srv/musica/uno.mp3\r\n'
  e2e_log "SIG$sig saved the settings and the list"
done
exit 0
