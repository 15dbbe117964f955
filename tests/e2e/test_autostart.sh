#!/usr/bin/env bash
# The unattended start: the autostart entry's own command line, over lists
# saved in ~/Tandemia, plays by itself once they are loaded; no pointer or key
# touches the program. REPRODUCIR shows as pressed (disabled) and PARAR is
# usable. With an empty track list the same start plays nothing and asks nothing.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}" python3

entry=$E2E_SOURCE_DIR/resources/tandemia-autostart.desktop
exec_line=$(sed -n 's/^Exec=//p' "$entry")
read -r -a command <<<"$exec_line"
[ "${command[0]:-}" = tandemia ] || e2e_fail "the autostart entry runs '${command[0]:-}', not tandemia"
args=("${command[@]:1}")
lists=$E2E_TMP/home/Tandemia
main_name="Tandemia Reproductor multimedia"

media=$E2E_TMP/media
mkdir -p "$media" "$lists"
e2e_tone "$media/t1.wav" 2 440 'Tono uno'
e2e_tone "$media/t2.wav" 2 620 'Tono dos'
e2e_tone "$media/a1.wav" 1 1100 'Locucion uno'
# N = 2, M = 1, list order.
e2e_write_config "$lists/config.ini" 2 1 0
e2e_write_list "$lists/lista_1.dat" "$media/t1.wav" "$media/t2.wav"
e2e_write_list "$lists/lista_2.dat" "$media/a1.wav"

e2e_start_x
e2e_start_audio
recording=$E2E_TMP/heard.wav
audio_env_record "$recording" || e2e_fail "the recording did not start"
e2e_start_player "${args[@]}"
sleep 10
audio_env_stop_recording
e2e_screenshot playing "$main" >/dev/null
cp -f "$recording" "$E2E_ARTIFACTS/heard.wav"
heard=$(python3 "$E2E_LIB_DIR/heard_order.py" "$recording" t1=440 t2=620 a1=1100) ||
  e2e_fail "the recording could not be analysed"
e2e_log "heard: $heard"
case "$heard" in
  "t1 t2 a1"*) ;;
  *) e2e_fail "heard '$heard' after an unattended start, expected t1 t2 a1 ..." ;;
esac
[ -z "$(e2e_windows "Tandemia")" ] || e2e_fail "a box came up at the unattended start"

# The buttons as after a press: REPRODUCIR grey, PARAR orange, and PARAR stops.
shot=$E2E_ARTIFACTS/playing.png
play=$(e2e_pixel "$shot" $(e2e_at main.SpeedButton4 68 4))
stop=$(e2e_pixel "$shot" $(e2e_at main.SpeedButton6 68 4))
IFS=, read -r pr pg pb <<<"$play"
IFS=, read -r sr sg sb <<<"$stop"
[ $((pr - pb)) -lt 40 ] || e2e_fail "REPRODUCIR does not look pressed (its colour is $play)"
[ $((sr - sb)) -gt 80 ] || e2e_fail "PARAR does not look usable (its colour is $stop)"
e2e_click_on "$main" main.SpeedButton6   # PARAR
sleep 1.5
audio_env_record "$E2E_TMP/after-stop.wav" || e2e_fail "the second recording did not start"
sleep 2
audio_env_stop_recording
after=$(python3 "$E2E_LIB_DIR/heard_order.py" "$E2E_TMP/after-stop.wav" t1=440 t2=620 a1=1100) ||
  e2e_fail "the second recording could not be analysed"
[ -z "$after" ] || e2e_fail "after PARAR the player still plays: '$after'"
e2e_close_main "$main"

# An empty track list: nothing plays and nothing is asked.
rm -f "$lists/lista_1.dat"
audio_env_record "$recording" || e2e_fail "the third recording did not start"
e2e_run_program "${args[@]}"
main=$(e2e_wait_window "$main_name" 20) || e2e_fail "the main window did not appear the second time"
sleep 3
audio_env_stop_recording
heard=$(python3 "$E2E_LIB_DIR/heard_order.py" "$recording" t1=440 t2=620 a1=1100) ||
  e2e_fail "the third recording could not be analysed"
[ -z "$heard" ] || e2e_fail "with no tracks the unattended start played '$heard'"
[ -z "$(e2e_windows "Tandemia")" ] || e2e_fail "a box came up at an unattended start without tracks"
e2e_close_main "$main"
exit 0
