#!/usr/bin/env bash
# With no sound server to reach, playing is not silent in secret: the first
# start brings one error box, the player goes on running, and the log never
# says that an item aired: each start is "sin salida de sonido" and each end
# heard for 0 seconds, never in full.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"

media=$E2E_TMP/media
mkdir -p "$media"
e2e_tone "$media/t1.wav" 2 440 'Tono uno'
e2e_tone "$media/t2.wav" 2 620 'Tono dos'
e2e_write_config "$E2E_RUN/config.ini" 999 1 0
e2e_write_list "$E2E_RUN/lista_1.dat" "$media/t1.wav" "$media/t2.wav"

e2e_start_x
# A server address where nothing listens, no autospawn, and an empty ALSA
# configuration, so that a sound card of the machine is not found either.
mkdir -p "$E2E_TMP/nopulse"
printf 'autospawn = no\n' >"$E2E_TMP/nopulse/client.conf"
: >"$E2E_TMP/nopulse/asound.conf"
export PULSE_SERVER="unix:$E2E_TMP/nopulse/native" PULSE_CLIENTCONFIG="$E2E_TMP/nopulse/client.conf"
export ALSA_CONFIG_PATH="$E2E_TMP/nopulse/asound.conf"
e2e_start_player --no-audio
sleep 1.5
[ -z "$(e2e_windows "Tandemia")" ] || e2e_fail "a box came before anything was played"
e2e_click_on "$main" main.SpeedButton4   # REPRODUCIR

box=$(e2e_wait_window "Tandemia" 8) || { e2e_screenshot no-box; e2e_fail "playing with no sound server reported nothing"; }
e2e_screenshot no-sound >/dev/null
sleep 6   # two more tracks start meanwhile
count=$(e2e_windows "Tandemia" | wc -l)
[ "$count" -eq 1 ] || e2e_fail "$count boxes are shown for one missing sound server"
e2e_key "$box" Return
e2e_wait_gone "Tandemia" 5 || e2e_fail "the box did not close"
e2e_program_running || e2e_fail "the player ended"
e2e_close_main "$main"

log=$(ls "$E2E_RUN"/registro-*.csv 2>/dev/null | head -n 1)
[ -n "$log" ] || e2e_fail "no log was written"
cp -f "$log" "$E2E_ARTIFACTS/"
body=$(tail -n +2 "$log" | tr -d '\r')
e2e_log "the log: $(echo "$body" | tr '\n' '|')"
[ "$(echo "$body" | grep -c ';sin salida de sonido;;$')" -ge 2 ] || e2e_fail "the starts are not 'sin salida de sonido': $body"
echo "$body" | grep -q ';emitido;' && e2e_fail "the log says an item aired with no sound server: $body"
echo "$body" | grep -q ';completo$' && e2e_fail "the log says an item was heard in full: $body"
echo "$body" | awk -F';' '$9 != "" && $8 != "0" { bad = 1 } END { exit !bad }' &&
  e2e_fail "an end line counts seconds heard with no sound server: $body"
exit 0
