#!/usr/bin/env bash
# A copy killed (SIGKILL) while a thread of it waits on a music share that
# does not answer (tests/support/hang_fs.sh) stays a zombie that holds the
# start folder's lock, its window still on the screen. A new start there
# does not wait for it: its box names the folder, says that copy does not
# answer, and offers to play anyway; "No" (Enter) ends it with status 1,
# "Sí" starts the player, which saves at its close (the old copy can never
# write again), and takes the lock once the old copy has ended.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"

served=$E2E_TMP/served
mkdir -p "$served"
e2e_tone "$served/colgado.wav" 3 440 'Tono colgado'
e2e_tone "$E2E_TMP/local.wav" 3 660 'Tono local'
share=$E2E_TMP/recurso
e2e_start_share "$served" "$share"
e2e_write_config "$E2E_RUN/config.ini" 999 1 0
printf '0\r\n3\r\n' >"$E2E_RUN/volumen.ini"   # levelling off: only the engine reads the share
e2e_write_list "$E2E_RUN/lista_1.dat" "$share/colgado.wav" "$E2E_TMP/local.wav"
e2e_share ctl block-read colgado.wav || e2e_fail "the share did not take block-read"
main_name="Tandemia Reproductor multimedia"

e2e_start_player
sleep 1.5  # the state files are loaded at the first 100 ms tick
e2e_wait_gone "About" 12 || e2e_fail "the about window stayed"
e2e_click_on "$main" main.SpeedButton4   # REPRODUCIR
e2e_share wait-parked 1 10 || e2e_fail "the player did not read the share's track"
kill -KILL "$E2E_PID"
e2e_wait_main_exit 5 || e2e_fail "the killed copy's main thread did not end"
e2e_program_running || e2e_fail "the killed copy was reaped although its read still waits (the fixture is wrong)"

# starts_here LOG: a new start in the folder; its box, which must name the
# folder, within 10 s (the killed copy is not waited for 3 s). Sets $box.
starts_here() {
  e2e_run_other "$E2E_RUN" "$1"
  local i
  for ((i = 0; i < 100; i++)); do
    box=$(e2e_windows "Tandemia" | head -n 1)
    [ -n "$box" ] && break
    _e2e_alive "$E2E_OTHER_PID" || break
    sleep 0.1
  done
  [ -n "$box" ] || { e2e_screenshot no-box >/dev/null; e2e_fail "the new start showed no box: $(cat "$E2E_TMP/$1.err.log")"; }
  sleep 0.5
  e2e_screenshot "$1-box" >/dev/null
  grep -q -F "abierto en la carpeta \"$E2E_RUN\", pero esa copia no responde" "$E2E_TMP/$1.err.log" ||
    e2e_fail "the new start does not say that the copy in $E2E_RUN does not answer: $(cat "$E2E_TMP/$1.err.log")"
  grep -q 'reproducir de todos modos' "$E2E_TMP/$1.err.log" || e2e_fail "the new start does not offer to play anyway"
}

starts_here declined
e2e_key "$box" Return   # "No", the default
e2e_poll 50 _e2e_dead "$E2E_OTHER_PID" || e2e_fail "the start did not end after \"No\""
wait "$E2E_OTHER_PID"
[ $? -eq 1 ] || e2e_fail "the start that was not played ended with another status than 1"
[ "$(e2e_all_windows "$main_name" | wc -l)" -eq 1 ] || e2e_fail "a start that was not played made a main window"

starts_here played
e2e_key "$box" Tab     # from "No" to "Sí"
xdotool key space
e2e_poll 200 eval '[ "$(e2e_windows "$main_name" | wc -l)" -ge 2 ]' || {
  e2e_screenshot no-window >/dev/null
  e2e_fail "\"Sí\" did not start the player: $(tail -n 3 "$E2E_TMP/played.err.log")"
}
sleep 1.5
second=$(e2e_windows "$main_name" | grep -v -x "$main" | head -n 1)
beside=$E2E_OTHER_PID
# The share answers: the killed copy ends and lets go of the lock, which the
# copy played anyway takes at once; a later start there is shown its window.
e2e_share ctl revive || e2e_fail "the share did not revive"
e2e_poll 100 _e2e_dead "$E2E_PID" || e2e_fail "the killed copy did not end once the share answered"
wait "$E2E_PID" 2>/dev/null
E2E_PID=
e2e_run_other "$E2E_RUN" third
e2e_poll 100 _e2e_dead "$E2E_OTHER_PID" || e2e_fail "a later start ran beside the copy played anyway"
wait "$E2E_OTHER_PID"
[ $? -eq 0 ] || e2e_fail "a later start was not shown the running copy: $(cat "$E2E_TMP/third.err.log")"
E2E_OTHER_PID=$beside
rm -f "$E2E_RUN/config.ini"
e2e_click_on "$second" main.SpeedButton1   # X: it saves
e2e_poll 100 _e2e_dead "$E2E_OTHER_PID" || e2e_fail "the copy played anyway did not end at X"
e2e_expect_file_bytes "$E2E_RUN/config.ini" '1\r\n1\r\n1\r\n999\r\n1\r\n0\r\n'
exit 0
