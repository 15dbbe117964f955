#!/usr/bin/env bash
# Music on a network share that stops answering (tests/support/hang_fs.sh),
# beside a track on the local disc. Throughout, the window answers its
# window manager's ping within 3 s.
# 1. A share track whose first read never returns: one box says the folder
#    does not answer, the local track plays next, a second box on the same
#    pass does not come, PARAR and REPRODUCIR work; then a SIGTERM while that
#    read still waits: the lists and the settings are saved and the main
#    thread ends within 2 s (the process itself only once the share answers
#    the read, which no signal can cut short).
# 2. The whole share dies while one of its tracks plays: within seconds the
#    local track plays, box and log saying the file stopped answering; the
#    share comes back and, at the retry after it was given up (20 s here), its
#    track plays again, with no other box meanwhile and the local track
#    playing all along.
# The player runs with short waits (a 2 s tag read, a 3 s stall, the retry
# 20 s after the share was given up instead of a minute), so that these
# paths take seconds; the waits' own lengths are the engine's defaults
# (playback/core/device_engine.h).
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}" python3

served=$E2E_TMP/served
local_media=$E2E_TMP/local
mkdir -p "$served" "$local_media"
e2e_tone "$served/colgado.wav" 3 440 'Tono colgado'
e2e_tone "$served/largo.wav" 40 550 'Tono largo'
e2e_tone "$local_media/local.wav" 3 660 'Tono local'
share=$E2E_TMP/recurso
e2e_start_share "$served" "$share"
stuck=$share/colgado.wav
long=$share/largo.wav
here=$local_media/local.wav
share_text="La carpeta \"\"$share\"\" no responde: sus archivos se pasan por alto"
stalled_text="El archivo ha dejado de responder: $long"

# log_line TEXT: the last line of the log holding TEXT.
log_line() { grep -F -- "$1" "$(e2e_log_file)" 2>/dev/null | tail -n 1 | tr -d "\r"; }
played() { printf 'tema;%s;%s;Prueba;emitido' "$1" "$2"; }
boxes() { e2e_windows "Tandemia" | wc -l; }
# answer_box: Enter on the one box, which must then close.
answer_box() {
  local box
  box=$(e2e_windows "Tandemia" | head -n 1)
  [ -n "$box" ] || e2e_fail "no box to answer"
  e2e_key "$box" Return
  e2e_wait_gone "Tandemia" 5 || e2e_fail "the box did not close on Enter"
}
# no_box_for SECONDS: no box comes within SECONDS.
no_box_for() {
  local i
  for ((i = 0; i < $1 * 5; i++)); do
    [ "$(boxes)" -eq 0 ] || { e2e_screenshot unexpected-box >/dev/null; e2e_fail "$2"; }
    sleep 0.2
  done
}
elapsed_since() { python3 -c "import time; print(round(time.time() - $1, 1))"; }
at_most() { python3 -c "import sys; sys.exit(0 if $1 <= $2 else 1)"; }

e2e_test_durations "tag=2000 stall=3000 file-look=1000 retry=20000"
e2e_write_config "$E2E_RUN/config.ini" 999 1 0   # no break; list order
# Levelling off, so that nothing measures the files: the reads on the share
# counted here are the engine's alone (the measuring's own, on a share that
# stops answering, are tests/integration/levelling_meter_test.cpp's).
printf '0\r\n3\r\n' >"$E2E_RUN/volumen.ini"
# LF line ends: only a save rewrites them CR LF.
printf '\n%s\n\n%s\n' "$stuck" "$here" >"$E2E_RUN/lista_1.dat"
e2e_share ctl block-read colgado.wav || e2e_fail "the share did not take block-read"

e2e_start_player
sleep 1.5  # the state files are loaded at the first 100 ms tick
e2e_answers "$main" 5 >/dev/null || e2e_fail "the window does not answer before anything played"
e2e_watch_answers "$main"

# ------------------------------------------------ 1. a read that never returns
e2e_click_on "$main" main.SpeedButton4   # REPRODUCIR
e2e_share wait-parked 1 10 || e2e_fail "the player did not read the share's track"
e2e_wait_window "Tandemia" 12 >/dev/null || { e2e_screenshot no-box >/dev/null; e2e_fail "no box for the track that never answers"; }
e2e_wait_log "$share_text" 1 5
case "$(log_line "$share_text")" in
  *";tema;$stuck;"*) ;;
  *) e2e_fail "the share's failure names another track: $(log_line "$share_text")" ;;
esac
e2e_wait_log "$(played "$here" 'Tono local')" 1 5
e2e_screenshot share-box >/dev/null
[ "$(boxes)" -eq 1 ] || e2e_fail "$(boxes) boxes for one share"
answer_box
# The local track ends and the share's is passed over again at once: said
# once already, so no other box.
no_box_for 5 "a second box came for the share in the same run"
e2e_wait_log "$(played "$here" 'Tono local')" 2 5
e2e_log "1: the share was reported once and passed over; the local track plays"

e2e_click_on "$main" main.SpeedButton6   # PARAR
e2e_wait_log ';parado' 1 5
e2e_click_on "$main" main.SpeedButton4   # REPRODUCIR
# A new run: the share, still given up, is said again, and the music goes on.
e2e_wait_window "Tandemia" 5 >/dev/null || e2e_fail "no box for the share after REPRODUCIR again"
e2e_wait_log "$(played "$here" 'Tono local')" 3 5
[ "$(e2e_share ctl status)" -eq 1 ] || e2e_fail "the share holds $(e2e_share ctl status) reads, not the one that never returned"

e2e_watch_end
e2e_log "1: the slowest answer took $E2E_SLOWEST_ANSWER ms"

# SIGTERM with the read still waiting (and the box open).
kill -TERM "$E2E_PID"
started=$(date +%s.%N)
e2e_wait_main_exit 3 || e2e_fail "the main thread was still running 3 s after SIGTERM"
took=$(elapsed_since "$started")
e2e_log "the main thread ended ${took} s after SIGTERM"
at_most "$took" 2 || e2e_fail "the main thread ended ${took} s after SIGTERM, not within 2 s"
[ "$(grep -c '' "$E2E_RUN/lista_1.dat")" -eq 4 ] && [ "$(grep -c $'\r$' "$E2E_RUN/lista_1.dat")" -eq 4 ] ||
  e2e_fail "lista_1.dat was not saved at SIGTERM: $(od -c "$E2E_RUN/lista_1.dat" | head -n 5)"
# The row whose file failed keeps its caption (empty); the one that plays
# shows its duration.
e2e_expect_file_bytes "$E2E_RUN/lista_1.dat" "\r\n$stuck\r\n00:03\r\n$here\r\n"
e2e_expect_file_bytes "$E2E_RUN/config.ini" '1\r\n1\r\n1\r\n999\r\n1\r\n0\r\n'
e2e_share ctl revive || e2e_fail "the share did not revive"
e2e_wait_exit 5 || e2e_fail "the player was not reaped within 5 s of the share answering"
[ "$E2E_STATUS" -eq 0 ] || e2e_fail "the player ended with status $E2E_STATUS after SIGTERM"
e2e_log "1: saved and ended"

# ------------------------------------------------ 2. the share dies mid-track
e2e_write_list "$E2E_RUN/lista_1.dat" "$long" "$here"
e2e_run_program
main=$(e2e_wait_window "Tandemia Reproductor multimedia" 20) || e2e_fail "the main window did not appear again"
sleep 1.5  # the state files are loaded at the first 100 ms tick
e2e_watch_answers "$main"
e2e_click_on "$main" main.SpeedButton4   # REPRODUCIR
e2e_wait_log "$(played "$long" 'Tono largo')" 1 10
local_before=$(e2e_log_count "$(played "$here" 'Tono local')")
sleep 2
e2e_share ctl die || e2e_fail "the share did not die"
died=$(date +%s.%N)
e2e_wait_log "$stalled_text" 1 12
e2e_log "2: the share's track was given up $(elapsed_since "$died") s after the share died"
e2e_wait_log "$(played "$here" 'Tono local')" $((local_before + 1)) 12
took=$(elapsed_since "$died")
e2e_log "2: the local track started ${took} s after the share died"
case "$(log_line "$stalled_text")" in
  *";tema;$long;Tono largo;Prueba;interrumpido: El archivo ha dejado de responder: $long;"[0-9]*";interrumpido") ;;
  *) e2e_fail "the log does not say the share's track stopped answering: '$(log_line "$long")'" ;;
esac
e2e_wait_window "Tandemia" 5 >/dev/null || e2e_fail "no box for the track that stopped answering"
e2e_screenshot stalled-box >/dev/null
answer_box
stalled_at=$(date +%s)
# The local track goes round; the share's is passed over without a box.
no_box_for 6 "a box came for the dead share's track after it was reported"
e2e_share ctl revive || e2e_fail "the share did not revive"
e2e_log "2: the share answers again"
local_then=$(e2e_log_count "$(played "$here" 'Tono local')")
# The retry comes 20 s after the track was given up, then the track plays.
for ((i = 0; i < 40; i++)); do
  [ "$(e2e_log_count "$(played "$long" 'Tono largo')")" -ge 2 ] && break
  [ "$(boxes)" -eq 0 ] || { e2e_screenshot box-before-retry >/dev/null; e2e_fail "a box came while the share was waited for"; }
  sleep 1
done
[ "$(e2e_log_count "$(played "$long" 'Tono largo')")" -ge 2 ] ||
  e2e_fail "the share's track was not played again within 40 s of the share answering"
e2e_log "2: the share's track plays again $(($(date +%s) - stalled_at)) s after it was given up"
local_now=$(e2e_log_count "$(played "$here" 'Tono local')")
[ "$local_now" -ge $((local_then + 3)) ] ||
  e2e_fail "the local track played $((local_now - local_then)) times while the share was waited for"
sleep 2
[ "$(boxes)" -eq 0 ] || e2e_fail "a box came when the share's track played again"
e2e_watch_end
e2e_log "2: the slowest answer took $E2E_SLOWEST_ANSWER ms"
e2e_close_main "$main"
exit 0
