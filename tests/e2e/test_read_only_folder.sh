#!/usr/bin/env bash
# A start folder the user may read but not write (a shared folder mounted
# read-only, a folder of another user), run as an ordinary user: the lists
# load, the proof-of-play log cannot be written, which is said once in the
# error box, and the programme goes on playing past it, before and after the
# box is answered. No log file appears.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}" python3
command -v setpriv >/dev/null || e2e_fail "setpriv is missing (Debian package util-linux)"
[ "$(id -u)" -eq 0 ] || e2e_fail "run it as root: it starts the player as the user nobody"

media=$E2E_TMP/media
mkdir -p "$media"
e2e_tone "$media/t1.wav" 2 440 'Tono uno'
e2e_tone "$media/t2.wav" 2 620 'Tono dos'
# N = 999: no break in this run; list order.
e2e_write_config "$E2E_RUN/config.ini" 999 1 0
e2e_write_list "$E2E_RUN/lista_1.dat" "$media/t1.wav" "$media/t2.wav"

# The player runs as nobody: it may go through the test's folders and read the
# media and the state files; its home and runtime folders are its own; the
# start folder stays root's, read-only to it.
chmod 755 "$E2E_TMP" "$media" "$E2E_RUN"
chmod 644 "$media"/* "$E2E_RUN"/*
mkdir -p "$E2E_TMP/home"
chown nobody:nogroup "$E2E_TMP/home" "$E2E_TMP/runtime"
real=$E2E_PROGRAM
mkdir -p "$E2E_TMP/bin"
printf '#!/bin/sh\nexec setpriv --reuid=nobody --regid=nogroup --clear-groups -- "%s" "$@"\n' "$real" \
  >"$E2E_TMP/bin/as-nobody"
chmod 755 "$E2E_TMP/bin" "$E2E_TMP/bin/as-nobody"
E2E_PROGRAM=$E2E_TMP/bin/as-nobody
setpriv --reuid=nobody --regid=nogroup --clear-groups -- touch "$E2E_RUN/probe" 2>/dev/null &&
  e2e_fail "nobody can write in the start folder"

e2e_start_x
e2e_start_audio
# The sound server's socket is open to the player's user too.
chmod 755 "$AUDIO_ENV_DIR"
chmod 666 "$AUDIO_ENV_DIR/native"
e2e_start_player
e2e_wait_gone "About" 12 || e2e_fail "the about window stayed"
sleep 0.5

recording=$E2E_TMP/heard.wav
audio_env_record "$recording" || e2e_fail "the recording did not start"
e2e_click_at "$main" $((88 + 68)) $((328 + 16))   # REPRODUCIR

# Watch the boxes for 12 s: every start fails to reach the log, one box says so.
most=0 seen=0
for ((i = 0; i < 60; i++)); do
  n=$(e2e_windows "Tandemia" | wc -l)
  [ "$n" -gt "$most" ] && most=$n
  [ "$n" -gt 0 ] && seen=1
  sleep 0.2
done
e2e_screenshot with-box >/dev/null
[ "$seen" = 1 ] || e2e_fail "the log that cannot be written was never reported"
[ "$most" -le 1 ] || e2e_fail "$most boxes were shown at once"
box=$(e2e_windows "Tandemia" | head -n 1)
[ -n "$box" ] || e2e_fail "the error box went away by itself"
e2e_key "$box" Return
e2e_wait_gone "Tandemia" 5 || e2e_fail "the error box did not close"
sleep 6   # three more starts, none of them reported
[ -z "$(e2e_windows "Tandemia")" ] || e2e_fail "the log was reported again after its box was answered"
audio_env_stop_recording
cp -f "$recording" "$E2E_ARTIFACTS/heard.wav"

heard=$(python3 "$E2E_LIB_DIR/heard_order.py" "$recording" t1=440 t2=620) ||
  e2e_fail "the recording could not be analysed"
e2e_log "heard: $heard"
case "$heard" in
  "t1 t2 t1 t2 t1"*) ;;
  *) e2e_fail "heard '$heard', expected the programme to go on: t1 t2 t1 t2 t1 ..." ;;
esac
ls "$E2E_RUN"/registro-* >/dev/null 2>&1 && e2e_fail "a log appeared in the read-only folder"
e2e_program_running || e2e_fail "the player ended"
e2e_stop_program
exit 0
