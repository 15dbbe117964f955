#!/usr/bin/env bash
# The shop's opening hours followed, with the wall clock of the player set by
# libfaketime (its monotonic clock left alone, so that its timers and
# GStreamer's clocks keep real time): Monday 4 January 2027, the shop open
# 20:00-21:00 and 21:01-22:00. A track played with REPRODUCIR before 21:00 is
# heard until the closing, then the player is silent, its log saying
# "fuera de horario" for the track cut; at 21:01 the music comes back by
# itself. Sound is checked on the private server's null sink.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"
command -v python3 >/dev/null || e2e_fail "python3 is missing"
faketime_lib=
for candidate in /usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1 /usr/lib/*/faketime/libfaketime.so.1; do
  [ -e "$candidate" ] && { faketime_lib=$candidate; break; }
done
[ -n "$faketime_lib" ] || e2e_fail "libfaketime is missing (Debian packages faketime and libfaketime)"

main_name="Tandemia Reproductor multimedia"
media=$E2E_TMP/media
mkdir -p "$media"
e2e_tone "$media/t1.wav" 120 440 'Tono uno'
e2e_tone "$media/t2.wav" 120 620 'Tono dos'
e2e_write_config "$E2E_RUN/config.ini" 5 1 0
e2e_write_list "$E2E_RUN/lista_1.dat" "$media/t1.wav" "$media/t2.wav"
# Followed; Monday's two ranges, the other days closed.
printf '1\r\n20:00-21:00,21:01-22:00\r\n\r\n\r\n\r\n\r\n\r\n\r\n' >"$E2E_RUN/horario.ini"

zone=Europe/Madrid
at() { TZ=$zone date -d "$1" +%s; }
# The player's clock is the real one moved by `offset` seconds.
offset=$(($(at '2027-01-04 20:59:30') - $(date +%s)))
fake_now() { echo $(($(date +%s) + offset)); }
wait_until() {
  local until=$1
  while [ "$(fake_now)" -lt "$until" ]; do sleep 0.2; done
}
heard_in() { python3 "$E2E_LIB_DIR/heard_order.py" "$1" t1=440 t2=620 || e2e_fail "$1 could not be analysed"; }
record_for() {
  audio_env_record "$E2E_TMP/$1.wav" || e2e_fail "the recording $1 did not start"
  sleep "$2"
  audio_env_stop_recording
  cp -f "$E2E_TMP/$1.wav" "$E2E_ARTIFACTS/$1.wav"
}

e2e_start_x
e2e_start_audio
# An offset is written with its sign ("+3600", "-3600").
sign=+
[ "$offset" -lt 0 ] && sign=
export TZ=$zone LD_PRELOAD=$faketime_lib FAKETIME="$sign$offset" FAKETIME_DONT_FAKE_MONOTONIC=1
e2e_run_program
unset TZ LD_PRELOAD FAKETIME FAKETIME_DONT_FAKE_MONOTONIC
main=$(e2e_wait_window "$main_name" 20) || e2e_fail "the main window did not appear"
e2e_wait_gone "About" 15 || e2e_fail "the about window stayed"
[ "$(fake_now)" -lt "$(at '2027-01-04 20:59:52')" ] || e2e_fail "the player was too slow to start before the closing"
e2e_click_on "$main" main.SpeedButton4   # REPRODUCIR
sleep 2
record_for open 3
heard=$(heard_in "$E2E_TMP/open.wav")
[ "$heard" = t1 ] || e2e_fail "before the closing '$heard' was heard, expected t1"

wait_until "$(at '2027-01-04 21:00:03')"
record_for closed 20
heard=$(heard_in "$E2E_TMP/closed.wav")
log=$E2E_RUN/registro-2027-01.csv
[ -z "$heard" ] || e2e_fail "the player still played after the closing: '$heard' (log: $(cat "$log" 2>/dev/null))"
grep -q ';tema;[^;]*/t1.wav;Tono uno;Prueba;fuera de horario;[0-9]*;interrumpido' "$log" ||
  e2e_fail "the log does not end the track with \"fuera de horario\": $(cat "$log" 2>/dev/null)"

wait_until "$(at '2027-01-04 21:01:03')"
record_for reopened 4
heard=$(heard_in "$E2E_TMP/reopened.wav")
case "$heard" in
  t1 | t2) ;;
  *) e2e_fail "after the opening '$heard' was heard, expected the music back" ;;
esac
[ -z "$(e2e_windows "Tandemia")" ] || e2e_fail "a box came up at the closing or the opening"
e2e_close_main "$main"
[ "$(grep -c ';emitido;' "$log")" -ge 2 ] || e2e_fail "the log has no second start: $(cat "$log")"
exit 0
