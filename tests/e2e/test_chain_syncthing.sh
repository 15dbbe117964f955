#!/usr/bin/env bash
# A chain of one head office and one shop kept in step by real Syncthing
# (tests/support/syncthing_env.sh: two instances on the loopback address).
# The head office drops a spot into locuciones/ with its campaign in
# programacion.csv: the shop's list shows it (its row, as a screen reader
# reads the window) and its next break plays it; the shop's log lines reach
# the head office's registros/Centro/ within 60 s of being written;
# `--informe --cadena` there counts the spot's plays for that shop, beside its
# campaign; `--estado` shows the shop playing, and, once its player is
# killed, "SIN NOTICIAS" after the age limit (set short for the test, with the
# shop's rounds). The timeline is logged.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"
command -v syncthing >/dev/null || e2e_skip "syncthing is missing (Debian package syncthing)"
source "$E2E_SOURCE_DIR/tests/support/syncthing_env.sh"
trap '_e2e_status=$?; syncthing_env_stop; _e2e_cleanup $_e2e_status' EXIT

hq=$E2E_TMP/oficina
central=$E2E_TMP/tienda-cadena
syncthing_env_start OFICINA "$E2E_TMP" || e2e_fail "the head office's Syncthing did not start"
syncthing_env_start TIENDA "$E2E_TMP" || e2e_fail "the shop's Syncthing did not start"
syncthing_env_pair OFICINA TIENDA || e2e_fail "the two Syncthing instances could not be told of each other"
syncthing_env_share cadena "OFICINA:$hq" "TIENDA:$central" || e2e_fail "the folder could not be shared"
# The chain is set up before the shop's player starts: its folder of spots
# has reached the shop.
mkdir -p "$hq/locuciones"
_set_up() { [ -d "$central/locuciones" ]; }
e2e_poll 300 _set_up || e2e_fail "the folder of spots did not reach the shop in 30 s"

media=$E2E_TMP/media
mkdir -p "$media"
e2e_tone "$media/t1.wav" 3 440 'Tono uno'
e2e_tone "$media/oferta.wav" 2 1100 'Oferta'
e2e_write_config "$E2E_RUN/config.ini" 1 1 0
e2e_write_list "$E2E_RUN/lista_1.dat" "$media/t1.wav"
printf '%s\r\nCentro\r\n' "$central" >"$E2E_RUN/cadena.ini"

e2e_start_x
e2e_start_audio
e2e_start_accessibility
e2e_test_durations "chain-round=5000"
e2e_run_program --reproducir
e2e_wait_window "Tandemia Reproductor multimedia" 20 >/dev/null || e2e_fail "the main window did not appear"

now() { date +%s.%N; }
since() { python3 -c "print(f'{$2 - $1:.1f}')"; }
t0=$(now)
log_file() { ls "$E2E_RUN"/registro-*.csv 2>/dev/null | head -n 1; }
_spot_heard() { grep -q 'oferta.wav;;;emitido' "$(log_file)" 2>/dev/null; }
_hq_has() { grep -q "$1" "$hq/registros/Centro/$(basename "$(log_file)")" 2>/dev/null; }

# The head office drops the spot with its campaign (this year and the next,
# so that it airs today), each as a copy of its own would: whole, by a rename.
year=$(date +%Y)
campaign="del 01/01/$year al 31/12/$((year + 1))"
printf '\xEF\xBB\xBFarchivo;desde;hasta;d\xC3\xADas;horas\r\nlocuciones/oferta.wav;01/01/%s;31/12/%s;;\r\n' \
  "$year" "$((year + 1))" >"$hq/.programacion.csv.part"
mv "$hq/.programacion.csv.part" "$hq/programacion.csv"
cp "$media/oferta.wav" "$hq/locuciones/.oferta.wav.part"
mv "$hq/locuciones/.oferta.wav.part" "$hq/locuciones/oferta.wav"
dropped=$(now)
e2e_log "the head office dropped oferta.wav"
# Its row in the shop's announcement list, looked for from now on.
(
  row="table cell=$central/locuciones/oferta.wav"
  for ((i = 0; i < 60; i++)); do
    if /usr/bin/python3 "$E2E_LIB_DIR/atspi_tree.py" Tandemia "Tandemia Reproductor multimedia" 2 "$row" >/dev/null 2>&1; then
      now >"$E2E_TMP/seen"
      break
    fi
    sleep 0.3
  done
) &
seen_watch=$!
_arrived() { [ -f "$central/locuciones/oferta.wav" ]; }
e2e_poll 300 _arrived || e2e_fail "the spot did not reach the shop's central folder in 30 s"
arrived=$(now)
# Taken once it has stayed the same for 5 s, then played at the next break.
e2e_poll 400 _spot_heard || e2e_fail "the spot was not heard within 40 s of its drop: $(cat "$(log_file)")"
heard=$(now)
line=$(grep -m1 'oferta.wav;;;emitido' "$(log_file)" | tr -d '\r')
e2e_log "heard: $line"
wait "$seen_watch"
[ -s "$E2E_TMP/seen" ] || e2e_fail "the spot's row never showed in the shop's announcement list"
seen=$(cat "$E2E_TMP/seen")
[ "$(python3 -c "print(int($seen - $dropped < 30))")" = 1 ] || e2e_fail "the spot's row showed $(since "$dropped" "$seen") s after its drop"
_line_at_hq() { _hq_has "${line#*;*;}"; }
e2e_poll 600 _line_at_hq || e2e_fail "the spot's log line did not reach the head office within 60 s"
at_hq=$(now)
e2e_log "timeline: dropped 0 s, in the shop's folder $(since "$dropped" "$arrived") s, in its list $(since "$dropped" "$seen") s, heard $(since "$dropped" "$heard") s, its log line at the head office $(since "$dropped" "$at_hq") s (written $(since "$heard" "$at_hq") s before)"
[ "$(python3 -c "print(int($at_hq - $heard < 60))")" = 1 ] || e2e_fail "the log line took 60 s or more"

# The spot's end, then the chain's certificate at the head office.
_ended_at_hq() { _hq_has 'oferta.wav;;;fin;2;completo'; }
e2e_poll 600 _ended_at_hq || e2e_fail "the spot's end did not reach the head office"
month=$(basename "$(log_file)" .csv)
month=${month#registro-}
(cd "$E2E_TMP" && "$E2E_PROGRAM" --informe "$month" --cadena "$hq" >"$E2E_TMP/informe.out" 2>"$E2E_TMP/informe.err") ||
  e2e_fail "--informe --cadena failed: $(cat "$E2E_TMP/informe.err")"
cp -f "$E2E_TMP/informe-cadena-$month".* "$E2E_ARTIFACTS/"
grep -qE "^oferta;oferta\\.wav;Centro;[1-9][0-9]*;0;0;$campaign\$" <(tr -d '\r' <"$E2E_TMP/informe-cadena-$month.csv") ||
  e2e_fail "the chain's certificate does not count the spot for Centro with its campaign: $(cat "$E2E_TMP/informe-cadena-$month.csv")"

# The shop's status: playing, then, its player killed, no news.
estado() { TANDEMIA_TEST_DURATIONS="status-age=15000" "$E2E_PROGRAM" --test-durations --estado "$hq"; }
status=$(estado)
[ $? = 0 ] || e2e_fail "--estado marked a shop that plays: $status"
grep -q '^Centro: sonando, hace [0-9]* s' <<<"$status" || e2e_fail "--estado said: $status"
kill -KILL "$E2E_PID"
wait "$E2E_PID" 2>/dev/null
E2E_PID=
killed=$(now)
_no_news() { estado >"$E2E_TMP/estado.out"; [ $? = 1 ] && grep -q '^Centro: .* SIN NOTICIAS$' "$E2E_TMP/estado.out"; }
e2e_poll 400 _no_news || e2e_fail "--estado did not mark the killed shop: $(cat "$E2E_TMP/estado.out")"
e2e_log "SIN NOTICIAS $(since "$killed" "$(now)") s after the kill: $(cat "$E2E_TMP/estado.out")"
exit 0
