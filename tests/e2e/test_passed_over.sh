#!/usr/bin/env bash
# Files that cannot be opened, as a user meets them.
# 1. N = 1, M = 1, tracks 440 Hz, a missing file and 550 Hz, announcements
#    880 Hz and 1100 Hz: the missing track counts towards no break, so every
#    track is followed by one announcement, never by two in a row.
# 2. A list whose every track is missing (an unplugged drive): after one pass
#    the player says so once and waits to try again (REPRODUCIR stays
#    disabled, PARAR enabled), no other box comes, and PARAR stops it.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}" python3

media=$E2E_TMP/media
mkdir -p "$media"
e2e_tone "$media/t1.wav" 2 440 'Tono uno'
e2e_tone "$media/t2.wav" 2 550 'Tono dos'
e2e_tone "$media/a1.wav" 1 880 'Locucion uno'
e2e_tone "$media/a2.wav" 1 1100 'Locucion dos'

# N = 1, M = 1, list order.
e2e_write_config "$E2E_RUN/config.ini" 1 1 0
e2e_write_list "$E2E_RUN/lista_1.dat" "$media/t1.wav" "$media/perdido.wav" "$media/t2.wav"
e2e_write_list "$E2E_RUN/lista_2.dat" "$media/a1.wav" "$media/a2.wav"

e2e_start_player
sleep 1.5  # the state files are loaded at the first 100 ms tick

recording=$E2E_TMP/heard.wav
audio_env_record "$recording" || e2e_fail "the recording did not start"
e2e_click_on "$main" main.SpeedButton4   # REPRODUCIR
sleep 22
audio_env_stop_recording
cp -f "$recording" "$E2E_ARTIFACTS/heard.wav"
heard=$(python3 "$E2E_LIB_DIR/heard_order.py" "$recording" t1=440 t2=550 a1=880 a2=1100) ||
  e2e_fail "the recording could not be analysed"
e2e_log "heard: $heard"
# With no dead air between items, 22 s hold up to about 16 of them.
e2e_expect_heard "$heard" 6 t1 a1 t2 a2 t1 a1 t2 a2 t1 a1 t2 a2 t1 a1 t2 a2 t1 a1 t2 a2
box=$(e2e_windows "Tandemia" | head -n 1)
[ -n "$box" ] || e2e_fail "the missing track was not reported"
e2e_key "$box" Return
e2e_wait_gone "Tandemia" 5 || e2e_fail "the error box did not close"
e2e_click_on "$main" main.SpeedButton6   # PARAR
e2e_close_main "$main"

# ---------------------------------------------------------------- part 2
e2e_write_list "$E2E_RUN/lista_1.dat" "$media/uno.wav" "$media/dos.mp3" "$media/tres.wma"
e2e_run_program
main=$(e2e_wait_window "Tandemia Reproductor multimedia" 20) || e2e_fail "the main window did not appear again"
sleep 1.5
buttons() {  # NAME: REPRODUCIR and PARAR as they look now, NAME-play.png and NAME-stop.png
  local shot
  shot=$(e2e_screenshot "$1" "$main")
  convert "$shot" -crop "$(e2e_crop_of main.SpeedButton4)" +repage "$E2E_ARTIFACTS/$1-play.png" &&
    convert "$shot" -crop "$(e2e_crop_of main.SpeedButton6)" +repage "$E2E_ARTIFACTS/$1-stop.png" ||
    e2e_fail "cannot crop the buttons"
}
# answer WID: Enter on the box WID, and waits until that box is gone (the
# next one may already be open).
_box_gone() { ! e2e_windows "Tandemia" | grep -qx "$1"; }
answer() {
  e2e_key "$1" Return
  e2e_poll 50 _box_gone "$1" || e2e_fail "an error box did not close"
}
differing() { compare -metric AE "$E2E_ARTIFACTS/$1.png" "$E2E_ARTIFACTS/$2.png" null: 2>&1 | cut -d' ' -f1; }
buttons before
e2e_click_on "$main" main.SpeedButton4   # REPRODUCIR
sleep 0.5
buttons playing
[ "$(differing before-play playing-play)" != 0 ] && [ "$(differing before-stop playing-stop)" != 0 ] ||
  e2e_fail "the buttons did not change when REPRODUCIR was pressed"

# One pass of three missing files takes about three ticks; then the stop.
sleep 5
boxes=0
while box=$(e2e_wait_window "Tandemia" 3); do
  boxes=$((boxes + 1))
  [ "$boxes" -le 10 ] || e2e_fail "more than 10 boxes for a list of three missing files"
  [ "$boxes" -eq 1 ] && e2e_screenshot first-box >/dev/null
  answer "$box"
done
e2e_log "$boxes boxes"
[ "$boxes" -ge 1 ] || e2e_fail "no box reported the missing files"
# Playback waits to try the list again: the buttons stay as while playing.
buttons waiting
[ "$(differing playing-stop waiting-stop)" = 0 ] || e2e_fail "PARAR changed after the failed pass"
[ "$(differing playing-play waiting-play)" = 0 ] || e2e_fail "REPRODUCIR changed after the failed pass"
sleep 4
[ -z "$(e2e_windows "Tandemia")" ] || e2e_fail "a box came while the player waited to try again"
e2e_program_running || e2e_fail "the player ended"

# PARAR stops the waiting: PARAR disabled as before REPRODUCIR, and
# REPRODUCIR no longer disabled (it may have the keyboard focus now, which
# draws a frame round it).
e2e_click_on "$main" main.SpeedButton6   # PARAR
sleep 0.5
buttons stopped
[ "$(differing before-stop stopped-stop)" = 0 ] || e2e_fail "PARAR is still enabled after it was pressed"
[ "$(differing playing-play stopped-play)" != 0 ] || e2e_fail "REPRODUCIR is still disabled after PARAR"

# REPRODUCIR works again.
e2e_click_on "$main" main.SpeedButton4   # REPRODUCIR
sleep 0.5
buttons again
[ "$(differing before-stop again-stop)" != 0 ] || e2e_fail "REPRODUCIR did not start playback again after the stop"
sleep 5
while box=$(e2e_wait_window "Tandemia" 3); do answer "$box"; done
e2e_close_main "$main"
exit 0
