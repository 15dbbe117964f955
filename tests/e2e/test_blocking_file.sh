#!/usr/bin/env bash
# A track whose file never answers a read (a dead network share, a failing
# USB stick), between two good ones: it is reported in one box and passed
# over, the music goes on, the window answers and Stop works; and a SIGTERM
# that comes while the player waits on that file still ends it, with the
# session's lists saved.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}" python3

media=$E2E_TMP/media
mkdir -p "$media"
e2e_tone "$media/t1.wav" 2 440 'Tono uno'
e2e_tone "$media/t2.wav" 2 620 'Tono dos'
stuck=$media/colgado.wav
blocking() { bash "$E2E_SOURCE_DIR/tests/support/blocking_file.sh" "$@"; }
why=$(blocking make "$stuck" 2>&1)
status=$?
[ "$status" != 77 ] || e2e_skip "$why"
[ "$status" = 0 ] || e2e_fail "blocking_file.sh make failed: $why"
# Lets the reads return at the end, whatever happened.
e2e_release_stuck() { blocking release "$stuck"; }
trap 'status=$?; e2e_release_stuck; _e2e_cleanup $status' EXIT

# N = 999: no break in this run; list order.
e2e_write_config "$E2E_RUN/config.ini" 999 1 0
e2e_write_list "$E2E_RUN/lista_1.dat" "$media/t1.wav" "$stuck" "$media/t2.wav"

e2e_start_player
sleep 1.5

recording=$E2E_TMP/heard.wav
audio_env_record "$recording" || e2e_fail "the recording did not start"
e2e_click_at "$main" $((88 + 68)) $((328 + 16))   # REPRODUCIR

# t1 (2 s), up to a tick, the file's 5 s, and the box.
box=$(e2e_wait_window "Tandemia" 15) || {
  e2e_screenshot no-box >/dev/null
  e2e_fail "no box within 15 s for a file that never answers"
}
e2e_screenshot with-box >/dev/null
sleep 3   # t2 plays while the box is open
e2e_key "$box" Return
e2e_wait_gone "Tandemia" 5 || e2e_fail "the box did not close on Enter: the window does not answer"
audio_env_stop_recording
cp -f "$recording" "$E2E_ARTIFACTS/heard.wav"
heard=$(python3 "$E2E_LIB_DIR/heard_order.py" "$recording" t1=440 t2=620) ||
  e2e_fail "the recording could not be analysed"
e2e_log "heard: $heard"
case "$heard" in
  "t1 t2"*) ;;
  *) e2e_fail "heard '$heard', expected t2 after t1: the file that never answers is passed over" ;;
esac

e2e_click_at "$main" $((280 + 68)) $((328 + 16))   # PARAR
sleep 1.5
audio_env_record "$E2E_TMP/after-stop.wav" || e2e_fail "the second recording did not start"
sleep 3
audio_env_stop_recording
after=$(python3 "$E2E_LIB_DIR/heard_order.py" "$E2E_TMP/after-stop.wav" t1=440 t2=620) ||
  e2e_fail "the second recording could not be analysed"
[ -z "$after" ] || e2e_fail "after PARAR the player still plays: '$after'"
e2e_program_running || e2e_fail "the player ended"
# Any box that came meanwhile (the file met again) is answered.
for b in $(e2e_windows "Tandemia"); do e2e_key "$b" Return; done
e2e_close_main "$main"
e2e_log "first run: reported, passed over, stopped and closed"

# Second run: SIGTERM while the player waits on the file. The first player,
# which gave the file up, has ended, so the file can be read again.
e2e_write_list "$E2E_RUN/lista_1.dat" "$media/t1.wav" "$stuck" "$media/t2.wav"
e2e_run_program
main=$(e2e_wait_window "Tandemia Reproductor multimedia" 20) || e2e_fail "the main window did not appear again"
sleep 1.5
e2e_click_at "$main" $((88 + 68)) $((328 + 16))   # REPRODUCIR
sleep 4.5   # t1 has ended and the next tick waits on the file
kill -TERM "$E2E_PID"
started=$(date +%s.%N)
e2e_wait_exit 15 || e2e_fail "the player did not end within 15 s of a SIGTERM while it waited on the file"
took=$(python3 -c "import time; print(round(time.time() - $started, 1))")
e2e_log "ended ${took} s after SIGTERM, status $E2E_STATUS"
[ "$E2E_STATUS" -eq 0 ] || e2e_fail "the player ended with status $E2E_STATUS after SIGTERM"
# The session's markers were saved: t1 was started, so its row no longer
# has an empty caption.
first_caption=$(head -n 1 "$E2E_RUN/lista_1.dat" | tr -d '\r')
[ -n "$first_caption" ] || e2e_fail "lista_1.dat was not saved at SIGTERM (t1's row still has no marker)"
grep -q "colgado.wav" "$E2E_RUN/lista_1.dat" || e2e_fail "the row of the file that never answers was lost"
exit 0
