#!/usr/bin/env bash
# Spots with a schedule, heard as a user hears them, with the player's clock
# set by libfaketime to Monday 5 July 2027, 10:30 (the machine's own date is
# another): N = 1, M = 1, two tracks, and three announcements in
# programacion.csv, written before the start: a summer campaign of weekday
# mornings (within it now), one that ended on Sunday 4 July and one of
# Sundays only. Only the first is ever heard, after every track, and the
# month's log (July 2027) names no play of the other two.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"
command -v python3 >/dev/null || e2e_fail "python3 is missing"

media=$E2E_TMP/media
mkdir -p "$media"
e2e_tone "$media/t1.wav" 2 440 'Tono uno'
e2e_tone "$media/t2.wav" 2 550 'Tono dos'
e2e_tone "$media/verano.wav" 1 880 'Verano'
e2e_tone "$media/acabada.wav" 1 1100 'Acabada'
e2e_tone "$media/domingos.wav" 1 660 'Domingos'

e2e_write_config "$E2E_RUN/config.ini" 1 1 0
e2e_write_list "$E2E_RUN/lista_1.dat" "$media/t1.wav" "$media/t2.wav"
e2e_write_list "$E2E_RUN/lista_2.dat" "$media/acabada.wav" "$media/verano.wav" "$media/domingos.wav"
{
  printf '\xef\xbb\xbfarchivo;desde;hasta;d\xc3\xadas;horas\r\n'
  printf '%s;01/07/2027;31/08/2027;LMXJV;10:00-13:00,17:00-20:00\r\n' "$media/verano.wav"
  printf '%s;01/06/2027;04/07/2027;;\r\n' "$media/acabada.wav"
  printf '%s;;;D;\r\n' "$media/domingos.wav"
} >"$E2E_RUN/programacion.csv"
cp -f "$E2E_RUN/programacion.csv" "$E2E_TMP/programacion.before"

e2e_start_x
e2e_start_audio
TZ=UTC e2e_run_program_at "2027-07-05 10:30:00"
main=$(e2e_wait_window "Tandemia Reproductor multimedia" 20) || e2e_fail "the main window did not appear"
sleep 1.5  # the state files are loaded at the first 100 ms tick

recording=$E2E_TMP/heard.wav
audio_env_record "$recording" || e2e_fail "the recording did not start"
e2e_click_on "$main" main.SpeedButton4   # REPRODUCIR
sleep 14
audio_env_stop_recording
cp -f "$recording" "$E2E_ARTIFACTS/heard.wav"
heard=$(python3 "$E2E_LIB_DIR/heard_order.py" "$recording" t1=440 t2=550 verano=880 acabada=1100 domingos=660) ||
  e2e_fail "the recording could not be analysed"
e2e_log "heard: $heard"
e2e_expect_heard "$heard" 5 t1 verano t2 verano t1 verano t2 verano t1 verano t2 verano t1 verano
e2e_click_on "$main" main.SpeedButton6   # PARAR
e2e_close_main "$main"

log=$E2E_RUN/registro-2027-07.csv
[ -f "$log" ] || e2e_fail "no log of July 2027: the player's clock was not the one set ($(ls "$E2E_RUN"))"
cp -f "$log" "$E2E_ARTIFACTS/"
grep -q "locución;$media/verano.wav;;;emitido;;" "$log" || e2e_fail "the log names no play of the summer spot: $(cat "$log")"
grep -E -q "(acabada|domingos)\.wav" "$log" && e2e_fail "a spot out of its schedule is in the log: $(cat "$log")"
# The close writes the schedules back as they were read.
cmp -s "$E2E_RUN/programacion.csv" "$E2E_TMP/programacion.before" ||
  e2e_fail "the close changed programacion.csv: $(cat -A "$E2E_RUN/programacion.csv")"
exit 0
