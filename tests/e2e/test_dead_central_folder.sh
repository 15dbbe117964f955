#!/usr/bin/env bash
# A central folder on a share that stops answering while the shop plays
# (tests/support/hang_fs.sh): its spot is heard while the share answers; once
# the share is dead, the look of the minute hangs on its own thread, the
# player says once on stderr (and in the box) that the central folder does
# not answer, the window answers its window manager's ping all along and the
# local music goes on. The share answers again: SIGTERM saves and ends the
# player, and the announcement list is as it was.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"

served=$E2E_TMP/served
media=$E2E_TMP/media
mkdir -p "$served/locuciones" "$media"
e2e_tone "$served/locuciones/a1.wav" 1 1100 'Locucion central'
e2e_tone "$media/t1.wav" 3 440 'Tono uno'
e2e_tone "$media/t2.wav" 3 620 'Tono dos'
share=$E2E_TMP/central
e2e_start_share "$served" "$share"
spot=$share/locuciones/a1.wav

e2e_write_config "$E2E_RUN/config.ini" 1 1 0   # a break of one spot after every track
printf '0\r\n3\r\n' >"$E2E_RUN/volumen.ini"     # nothing measures the files
printf '%s\r\nCentro\r\n' "$share" >"$E2E_RUN/cadena.ini"
e2e_write_list "$E2E_RUN/lista_1.dat" "$media/t1.wav" "$media/t2.wav"

tracks_heard() { e2e_log_count ';Prueba;emitido'; }
no_answer_text="La carpeta central \"$share/locuciones\" no responde"
told() { grep -c -F -- "$no_answer_text" "$E2E_TMP/program.err.log"; }

e2e_start_x
e2e_start_audio
e2e_run_program
main=$(e2e_wait_window "Tandemia Reproductor multimedia" 20) || e2e_fail "the main window did not appear"
e2e_wait_gone "About" 12 || e2e_fail "the about window stayed"
sleep 0.5
e2e_click_on "$main" main.SpeedButton4   # REPRODUCIR
e2e_wait_log "locuci$(printf '\xc3\xb3')n;$spot;;;emitido" 1 20
e2e_log "the central folder's spot is heard through the share"
e2e_watch_answers "$main"

e2e_share ctl die || e2e_fail "the share did not die"
died=$(date +%s)
before=$(tracks_heard)
# The look of the minute finds the share dead and is given 5 s.
for ((i = 0; i < 80; i++)); do
  [ "$(told)" -ge 1 ] && break
  sleep 1
done
[ "$(told)" -ge 1 ] || e2e_fail "nothing said that the central folder does not answer, 80 s after the share died"
e2e_log "said $(($(date +%s) - died)) s after the share died: $(grep -F -- "$no_answer_text" "$E2E_TMP/program.err.log" | head -n 1)"
e2e_screenshot dead-share >/dev/null
sleep 8
[ "$(told)" -eq 1 ] || e2e_fail "said $(told) times that the central folder does not answer"
heard=$(($(tracks_heard) - before))
span=$(($(date +%s) - died))
e2e_log "$heard tracks started in the $span s since the share died"
[ "$heard" -ge $((span / 5)) ] || e2e_fail "only $heard tracks started in the $span s since the share died"
e2e_watch_end
e2e_log "the slowest answer took $E2E_SLOWEST_ANSWER ms"

e2e_share ctl revive || e2e_fail "the share did not revive"
kill -TERM "$E2E_PID"
e2e_wait_exit 15 || e2e_fail "the player did not end within 15 s of SIGTERM"
[ "$E2E_STATUS" -eq 0 ] || e2e_fail "the player ended with status $E2E_STATUS after SIGTERM"
rows=$(tr -d '\r' <"$E2E_RUN/lista_2.dat" | sed -n '2~2p' | tr '\n' ' ')
[ "$rows" = "$spot " ] || e2e_fail "lista_2.dat holds '$rows', not the central folder's spot"
exit 0
