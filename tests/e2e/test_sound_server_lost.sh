#!/usr/bin/env bash
# The sound server ends in the middle of an announcement: the spot's end line
# says that the output was lost, with the seconds heard before it, never
# "completo"; nothing after it is logged as "emitido"; and the month's
# certificate counts the spot as interrupted.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"

media=$E2E_TMP/media
mkdir -p "$media"
e2e_tone "$media/t1.wav" 1 440 'Tono uno'
e2e_tone "$media/oferta.wav" 8 1100 'Oferta'
e2e_write_config "$E2E_RUN/config.ini" 1 1 0
e2e_write_list "$E2E_RUN/lista_1.dat" "$media/t1.wav"
e2e_write_list "$E2E_RUN/lista_2.dat" "$media/oferta.wav"

log_file() { ls "$E2E_RUN"/registro-*.csv 2>/dev/null | head -n 1; }
_spot_sounds() { grep -q $';locución;[^;]*;;;emitido;;\r$' "$(log_file)" 2>/dev/null; }
_spot_ended() { grep -q $';locución;[^;]*;;;[^;]*;[0-9]*;[a-z]*\r$' "$(log_file)" 2>/dev/null; }

e2e_start_x
e2e_start_audio
e2e_no_sound_card
e2e_start_player --reproducir
e2e_poll 300 _spot_sounds || e2e_fail "the announcement did not start: $(cat "$(log_file)" 2>/dev/null)"
sleep 2
server=$(cat "$AUDIO_ENV_DIR/server.pid")
kill -KILL "$server"
e2e_log "the sound server (pid $server) was killed in the middle of the announcement"
e2e_poll 150 _spot_ended || e2e_fail "the announcement has no end line: $(cat "$(log_file)")"
sleep 4   # the programme tries what comes next
box=$(e2e_wait_window "Tandemia" 10) || e2e_fail "the lost output was not reported"
e2e_screenshot output-lost >/dev/null
e2e_key "$box" Return
e2e_program_running || e2e_fail "the player ended"
e2e_close_main "$main"

log=$(log_file)
cp -f "$log" "$E2E_ARTIFACTS/"
body=$(tail -n +2 "$log" | tr -d '\r')
e2e_log "the log: $(echo "$body" | tr '\n' '|')"
end=$(echo "$body" | grep ';locución;' | sed -n 2p)
[[ "$end" == *";locución;$media/oferta.wav;;;sin salida de sonido"*";interrumpido" ]] ||
  e2e_fail "the announcement's end is '$end'"
seconds=$(echo "$end" | cut -d';' -f8)
[ "$seconds" -ge 1 ] && [ "$seconds" -le 5 ] || e2e_fail "the announcement was heard for $seconds s, not 1 to 5"
after=$(echo "$body" | sed -n "/;locución;.*;interrumpido$/,\$p" | tail -n +2)
echo "$after" | grep -q ';emitido;' && e2e_fail "an item after the lost output is logged as aired: $after"
echo "$after" | grep -q ';completo$' && e2e_fail "an item after the lost output is logged as heard in full: $after"

month=$(basename "$log" .csv)
month=${month#registro-}
(cd "$E2E_RUN" && "$E2E_PROGRAM" --informe "$month" >/dev/null 2>"$E2E_TMP/report.err") ||
  e2e_fail "--informe failed: $(cat "$E2E_TMP/report.err")"
row=$(grep "oferta.wav" "$E2E_RUN/informe-$month.csv" | tr -d '\r' | cut -d';' -f1-5)
[ "$row" = "oferta;$media/oferta.wav;0;1;0" ] || e2e_fail "the certificate's row is '$row'"
exit 0
