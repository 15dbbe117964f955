#!/usr/bin/env bash
# The proof-of-play log of a run, started in the C locale: two tracks with a
# missing file between them, a break of one announcement after every two
# tracks, a double-click jump and PARAR. The lines of registro-AAAA-MM.csv are
# compared one by one (the date and the time only for their form), each item's
# end line with the seconds heard; the failed start's text is GStreamer's, in
# Spanish. Then the player is killed with SIGKILL in the middle of an
# announcement: every earlier line is whole, the spot has no end line, the
# next start appends after them, and the month's certificate counts the spot
# cut short as not proven in full.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"

media=$E2E_TMP/media
mkdir -p "$media"
e2e_tone "$media/t1.wav" 2 440 'Tono uno'
e2e_tone "$media/t2.wav" 2 620 'Tono dos'
e2e_tone "$media/a1.wav" 3 1100 'Locucion uno'
# N = 2, M = 1, list order.
e2e_write_config "$E2E_RUN/config.ini" 2 1 0
e2e_write_list "$E2E_RUN/lista_1.dat" "$media/t1.wav" "$media/perdido.wav" "$media/t2.wav"
e2e_write_list "$E2E_RUN/lista_2.dat" "$media/a1.wav"

# A bare session: no language asked for anywhere.
export LANG=C
unset LC_ALL LC_MESSAGES LANGUAGE

log_file() { ls "$E2E_RUN"/registro-*.csv 2>/dev/null | head -n 1; }
log_lines() { local f; f=$(log_file); [ -n "$f" ] && grep -c '' "$f" || echo 0; }
# wait_lines N SECONDS: until the log holds N lines (the header counted).
_at_least() { [ "$(log_lines)" -ge "$1" ]; }
wait_lines() {
  e2e_poll $(($2 * 10)) _at_least "$1" ||
    e2e_fail "the log holds $(log_lines) lines after $2 s, not $1: $(cat "$(log_file)" 2>/dev/null)"
}
row_point() { echo 150 $((167 + 15 * $1)); }   # ListView1's row R, in its path column

e2e_start_player
e2e_wait_gone "About" 12 || e2e_fail "the about window stayed"
sleep 0.5
[ -z "$(log_file)" ] || e2e_fail "a log was written before anything played"
e2e_click_at "$main" $((88 + 68)) $((328 + 16))   # REPRODUCIR

# The missing file's box: answered, the programme goes on meanwhile.
box=$(e2e_wait_window "Tandemia" 15) || e2e_fail "the missing file was not reported"
e2e_screenshot missing-box >/dev/null
e2e_key "$box" Return
e2e_wait_gone "Tandemia" 5 || e2e_fail "the error box did not close"

# Once t2 has started again after the break, a double-click on t1's row.
wait_lines 12 40
e2e_double_click_at "$main" $(row_point 0)
wait_lines 14 10
e2e_click_at "$main" $((280 + 68)) $((328 + 16))   # PARAR
wait_lines 15 10
sleep 1
log=$(log_file)
cp -f "$log" "$E2E_ARTIFACTS/"

# The file: named after this month, a byte-order mark and the header first.
case "$(basename "$log")" in
  registro-"$(date +%Y-%m)".csv | registro-"$(date -d '-1 hour' +%Y-%m)".csv) ;;
  *) e2e_fail "the log is named $(basename "$log")" ;;
esac
[ "$(head -c 3 "$log" | od -An -tx1 | tr -d ' ')" = efbbbf ] || e2e_fail "the log does not begin with a UTF-8 byte-order mark"
[ "$(head -n 1 "$log" | tail -c +4)" = $'fecha;hora;lista;archivo;t\xc3\xadtulo;artista;resultado;segundos;final\r' ] ||
  e2e_fail "the header is '$(head -n 1 "$log")'"
grep -qv $'\r$' "$log" && e2e_fail "a line of the log does not end with CR LF"

# Each line: a date and a time, then the fields compared exactly; a failed
# start's result is the device's text, which names the file.
missing="\"no se pudo abrir: Recurso no encontrado*perdido.wav*\""
expected=(
  "tema;$media/t1.wav;Tono uno;Prueba;emitido;;"
  "tema;$media/t1.wav;Tono uno;Prueba;fin;2;completo"
  "tema;$media/perdido.wav;no identificado;no identificado;$missing;;"
  "tema;$media/t2.wav;Tono dos;Prueba;emitido;;"
  "tema;$media/t2.wav;Tono dos;Prueba;fin;2;completo"
  "locución;$media/a1.wav;;;emitido;;"
  "locución;$media/a1.wav;;;fin;3;completo"
  "tema;$media/t1.wav;Tono uno;Prueba;emitido;;"
  "tema;$media/t1.wav;Tono uno;Prueba;fin;2;completo"
  "tema;$media/perdido.wav;no identificado;no identificado;$missing;;"
  "tema;$media/t2.wav;Tono dos;Prueba;emitido;;"
  "tema;$media/t2.wav;Tono dos;Prueba;salto;[0-2];interrumpido"
  "tema;$media/t1.wav;Tono uno;Prueba;emitido;;"
  "tema;$media/t1.wav;Tono uno;Prueba;parado;[0-2];interrumpido"
)
mapfile -t lines < <(tail -n +2 "$log" | tr -d '\r')
[ "${#lines[@]}" -eq "${#expected[@]}" ] ||
  e2e_fail "the log holds ${#lines[@]} lines after its header, not ${#expected[@]}: $(cat "$log")"
for i in "${!expected[@]}"; do
  line=${lines[$i]}
  [[ "$line" =~ ^[0-3][0-9]/[01][0-9]/20[0-9][0-9]\;[0-2][0-9]:[0-5][0-9]:[0-5][0-9]\; ]] ||
    e2e_fail "line $((i + 2)) has no date and time: '$line'"
  rest=${line#*;*;}
  # shellcheck disable=SC2053
  [[ "$rest" == ${expected[$i]} ]] || e2e_fail "line $((i + 2)) is '$rest', expected '${expected[$i]}'"
done
e2e_log "the log of the run: $(tail -n +2 "$log" | tr -d '\r' | tr '\n' '|')"

# SIGKILL in the middle of the announcement: the lines written before are whole.
e2e_click_at "$main" $((88 + 68)) $((328 + 16))   # REPRODUCIR
box=$(e2e_wait_window "Tandemia" 15) || e2e_fail "the missing file was not reported after a new Play"
e2e_key "$box" Return
_spot_sounds() { tail -n 1 "$log" | grep -q $'^[^;]*;[^;]*;locución;.*;emitido;;\r$'; }
e2e_poll 400 _spot_sounds || e2e_fail "the announcement did not start again: $(cat "$log")"
kill -KILL "$E2E_PID"
e2e_wait_exit 5 || e2e_fail "the player did not end at SIGKILL"
cp -f "$log" "$E2E_TMP/before-restart.csv"
[ "$(tail -c 2 "$log" | od -An -c | tr -d ' ')" = '\r\n' ] || e2e_fail "the log ends in a cut line after SIGKILL"
count=$(log_lines)
fields_ok=$(tail -n +2 "$log" | awk -F';' 'NF != 9 { bad = 1 } END { print bad ? "no" : "yes" }')
[ "$fields_ok" = yes ] || e2e_fail "a line has lost fields after SIGKILL: $(cat "$log")"
cmp -s -n "$(stat -c %s "$E2E_ARTIFACTS/$(basename "$log")")" "$log" "$E2E_ARTIFACTS/$(basename "$log")" ||
  e2e_fail "the lines of the first run changed"

# The next start in the folder (the lock went with the process) appends after
# them: no second header, the earlier bytes unchanged.
e2e_run_program --reproducir
main=$(e2e_wait_window "Tandemia Reproductor multimedia" 20) || e2e_fail "the main window did not come back"
wait_lines $((count + 1)) 20
box=$(e2e_wait_window "Tandemia" 15) && e2e_key "$box" Return
e2e_close_main "$main"
cp -f "$log" "$E2E_ARTIFACTS/after-restart.csv"
cmp -s -n "$(stat -c %s "$E2E_TMP/before-restart.csv")" "$log" "$E2E_TMP/before-restart.csv" ||
  e2e_fail "the next start changed the earlier lines"
[ "$(grep -c 'resultado' "$log")" -eq 1 ] || e2e_fail "the header was written again"
[ "$(sed -n "$((count + 1))p" "$log" | tr -d '\r' | cut -d';' -f3-)" = "tema;$media/t1.wav;Tono uno;Prueba;emitido;;" ] ||
  e2e_fail "the first line after the restart is '$(sed -n "$((count + 1))p" "$log")'"
# Each item that sounded after the restart has its end, the last one too
# (its end the close's, unless it ended first).
open=$(tail -n +$((count + 1)) "$log" | tr -d '\r' |
  awk -F';' '$7 == "emitido" { open = 1 } $9 != "" { open = 0 } END { print open + 0 }')
[ "$open" = 0 ] || e2e_fail "an item of the restart has no end line: $(tail -n +$((count + 1)) "$log")"

# The certificate of the month: a1 heard in full once, and once cut by the
# kill, without an end line.
month=$(basename "$log" .csv)
month=${month#registro-}
(cd "$E2E_RUN" && QT_QPA_PLATFORM= "$E2E_PROGRAM" --informe "$month" >"$E2E_TMP/report.out" 2>"$E2E_TMP/report.err") ||
  e2e_fail "--informe failed: $(cat "$E2E_TMP/report.err")"
row=$(grep "a1.wav" "$E2E_RUN/informe-$month.csv" | tr -d '\r' | cut -d';' -f1-6)
[ "$row" = "a1;$media/a1.wav;1;1;1;0" ] || e2e_fail "the certificate's row of a1 is '$row': $(cat "$E2E_RUN/informe-$month.csv")"
exit 0
