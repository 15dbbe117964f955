#!/usr/bin/env bash
# The programme as heard: three tracks and two announcements, each a tone of
# its own pitch, with a break of one announcement after every two tracks.
# The private sound server's output is recorded and the order of the pitches
# heard is compared with track, track, announcement, track, track, ...
# While it plays, the now-playing strip shows its colour and its text moves.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}" python3

media=$E2E_TMP/media
mkdir -p "$media"
e2e_tone "$media/t1.wav" 2 440 'Tono uno'
e2e_tone "$media/t2.wav" 2 620 'Tono dos'
e2e_tone "$media/t3.wav" 2 820 'Tono tres'
e2e_tone "$media/a1.wav" 1 1100 'Locucion uno'
e2e_tone "$media/a2.wav" 1 1450 'Locucion dos'

# N = 2, M = 1, list order.
e2e_write_config "$E2E_RUN/config.ini" 2 1 0
e2e_write_list "$E2E_RUN/lista_1.dat" "$media/t1.wav" "$media/t2.wav" "$media/t3.wav"
e2e_write_list "$E2E_RUN/lista_2.dat" "$media/a1.wav" "$media/a2.wav"

e2e_start_player
sleep 1.5  # the state files are loaded at the first 100 ms tick

recording=$E2E_TMP/heard.wav
audio_env_record "$recording" || e2e_fail "the recording did not start"
e2e_click_on "$main" main.SpeedButton4   # REPRODUCIR

# The strip while the first track plays: two pictures a second apart.
sleep 1.5
e2e_screenshot playing >/dev/null
e2e_screenshot strip1 "$main" >/dev/null
sleep 1
e2e_screenshot strip2 "$main" >/dev/null

sleep 22
audio_env_stop_recording
e2e_program_running || e2e_fail "the player ended while playing"
cp -f "$recording" "$E2E_ARTIFACTS/heard.wav"

# The strip: its own colour at its corners and in most of it, and a text that
# moved between the two pictures.
for n in 1 2; do
  convert "$E2E_ARTIFACTS/strip$n.png" -crop "$(e2e_crop_of main.PaintBox1)" +repage "$E2E_ARTIFACTS/strip$n-crop.png" ||
    e2e_fail "cannot crop the strip"
  top=$(convert "$E2E_ARTIFACTS/strip$n-crop.png" -format %c histogram:info:- | sort -rn | head -n 1)
  case "$top" in
    *"(255,128,64)"* | *"(255,128,64,255)"*) ;;
    *) e2e_fail "the strip's main colour is not RGB(255,128,64): $top" ;;
  esac
done
colours=$(convert "$E2E_ARTIFACTS/strip1-crop.png" -format %k info:)
[ "$colours" -gt 1 ] || e2e_fail "the strip shows no text while a track plays"
difference=$(compare -metric AE "$E2E_ARTIFACTS/strip1-crop.png" "$E2E_ARTIFACTS/strip2-crop.png" null: 2>&1)
[ "${difference%% *}" != 0 ] || e2e_fail "the strip's text did not move in one second"

# The order of the pitches heard.
heard=$(python3 "$E2E_LIB_DIR/heard_order.py" "$recording" t1=440 t2=620 t3=820 a1=1100 a2=1450) ||
  e2e_fail "the recording could not be analysed"
e2e_log "heard: $heard"

# With no dead air between items, about 24 s hold up to about 16 of them.
e2e_expect_heard "$heard" 7 t1 t2 a1 t3 t1 a2 t2 t3 a1 t1 t2 a2 t3 t1 a1 t2 t3 a2 t1 t2 a1

e2e_close_main "$main"
exit 0
