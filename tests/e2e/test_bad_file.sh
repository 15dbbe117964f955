#!/usr/bin/env bash
# A track whose file is gone, between two good ones: it is reported in one
# box, the music goes on past it while the box is open (no dead air, no box
# stacked on the first one), it is not reported again, and Stop works.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}" python3

media=$E2E_TMP/media
mkdir -p "$media"
e2e_tone "$media/t1.wav" 2 440 'Tono uno'
e2e_tone "$media/t2.wav" 2 620 'Tono dos'
# N = 999: no break in this run; list order.
e2e_write_config "$E2E_RUN/config.ini" 999 1 0
e2e_write_list "$E2E_RUN/lista_1.dat" "$media/t1.wav" "$media/perdido.wav" "$media/t2.wav"

e2e_start_player
sleep 1.5

recording=$E2E_TMP/heard.wav
audio_env_record "$recording" || e2e_fail "the recording did not start"
e2e_click_on "$main" main.SpeedButton4   # REPRODUCIR

# Watch the boxes for 14 s: two passes over the list, each meeting the bad row.
most=0 seen=0
for ((i = 0; i < 70; i++)); do
  n=$(e2e_windows "Tandemia" | wc -l)
  [ "$n" -gt "$most" ] && most=$n
  [ "$n" -gt 0 ] && seen=1
  sleep 0.2
done
audio_env_stop_recording
e2e_screenshot with-box >/dev/null
[ "$seen" = 1 ] || e2e_fail "the missing file was never reported"
[ "$most" -le 1 ] || e2e_fail "$most boxes were shown at once for one missing file"
cp -f "$recording" "$E2E_ARTIFACTS/heard.wav"

heard=$(python3 "$E2E_LIB_DIR/heard_order.py" "$recording" t1=440 t2=620) ||
  e2e_fail "the recording could not be analysed"
e2e_log "heard: $heard"
case "$heard" in
  "t1 t2 t1 t2"*) ;;
  *) e2e_fail "heard '$heard', expected the good tracks to go on past the missing one: t1 t2 t1 t2 ..." ;;
esac

# Once the one box is answered no other comes for the same file, and Stop
# is reachable.
box=$(e2e_windows "Tandemia" | head -n 1)
[ -n "$box" ] || e2e_fail "the error box went away by itself"
e2e_key "$box" Return
e2e_wait_gone "Tandemia" 5 || e2e_fail "the error box did not close"
sleep 4   # the list goes round once more, past the missing file
[ -z "$(e2e_windows "Tandemia")" ] || e2e_fail "the missing file was reported again after its box was answered"
e2e_click_on "$main" main.SpeedButton6   # PARAR
sleep 1.5
# After Stop nothing more plays.
audio_env_record "$E2E_TMP/after-stop.wav" || e2e_fail "the second recording did not start"
sleep 3
audio_env_stop_recording
after=$(python3 "$E2E_LIB_DIR/heard_order.py" "$E2E_TMP/after-stop.wav" t1=440 t2=620) ||
  e2e_fail "the second recording could not be analysed"
[ -z "$after" ] || e2e_fail "after PARAR the player still plays: '$after'"
e2e_program_running || e2e_fail "the player ended"
e2e_close_main "$main"
exit 0
