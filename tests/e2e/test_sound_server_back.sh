#!/usr/bin/env bash
# The sound server dies and comes back on its socket, then hangs for 8 s
# (SIGSTOP) and answers again, while local tracks play: each time the music is
# heard again within 5 s of the server's return, and no log line blames a
# file or a folder for what the server did.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"

media=$E2E_TMP/media
mkdir -p "$media"
e2e_tone "$media/t1.wav" 12 440 'Tono uno'
e2e_tone "$media/t2.wav" 12 550 'Tono dos'
e2e_tone "$media/t3.wav" 12 660 'Tono tres'
e2e_tone "$media/aviso.wav" 2 1100 'Aviso'
e2e_write_config "$E2E_RUN/config.ini" 99 1 0
e2e_write_list "$E2E_RUN/lista_1.dat" "$media/t1.wav" "$media/t2.wav" "$media/t3.wav"
e2e_write_list "$E2E_RUN/lista_2.dat" "$media/aviso.wav"

log_file() { ls "$E2E_RUN"/registro-*.csv 2>/dev/null | head -n 1; }
_aired() { grep -q ';emitido;' "$(log_file)" 2>/dev/null; }
tones=(t1=440 t2=550 t3=660 aviso=1100)

# answer_boxes: answers with Enter whatever box the player shows meanwhile.
answer_boxes() {
  local box
  for box in $(e2e_windows "Tandemia"); do e2e_key "$box" Return; done
}

# heard_within SECONDS NAME: records the sink for 8 s from now; fails unless
# a tone is heard within SECONDS of the start of the recording.
heard_within() {
  local rec=$E2E_TMP/$2.wav
  audio_env_record "$rec" || e2e_fail "the recording after $2 did not start"
  local i
  for i in 1 2 3 4 5 6 7 8; do
    sleep 1
    answer_boxes
  done
  audio_env_stop_recording
  cp -f "$rec" "$E2E_ARTIFACTS/" 2>/dev/null
  local first
  first=$(python3 "$E2E_LIB_DIR/level_segments.py" "$rec" "${tones[@]}" | head -n 1)
  e2e_log "after $2, first heard: ${first:-nothing}"
  [ -n "$first" ] || e2e_fail "nothing was heard in the 8 s after $2"
  local start
  start=$(echo "$first" | awk '{print $2}')
  awk -v s="$start" -v limit="$1" 'BEGIN { exit !(s <= limit) }' ||
    e2e_fail "after $2 the music came back $start s into the recording, not within $1 s"
}

e2e_start_x
e2e_start_audio
e2e_no_sound_card
e2e_start_player --reproducir
e2e_poll 300 _aired || e2e_fail "the first track did not start: $(cat "$(log_file)" 2>/dev/null)"
sleep 3

e2e_log "the sound server dies; a new one starts on its socket 3 s later"
audio_env_restart 3 || e2e_fail "the sound server did not start again"
heard_within 5 "the restart"

sleep 2
server=$(cat "$AUDIO_ENV_DIR/server.pid")
e2e_log "the sound server (pid $server) hangs for 8 s"
kill -STOP "$server"
sleep 8
kill -CONT "$server"
heard_within 5 "the hang"

e2e_program_running || e2e_fail "the player ended"
answer_boxes
e2e_close_main "$main"

log=$(log_file)
cp -f "$log" "$E2E_ARTIFACTS/"
body=$(tail -n +2 "$log" | tr -d '\r')
e2e_log "the log: $(echo "$body" | tr '\n' '|')"
blamed=$(echo "$body" | grep -e 'dejado de responder: ' -e 'La carpeta' -e 'no se ha podido abrir en')
[ -z "$blamed" ] || e2e_fail "the log blames a file or a folder for the sound server: $blamed"
echo "$body" | grep -q 'sin salida de sonido' || e2e_fail "no line says that the output was lost"
exit 0
