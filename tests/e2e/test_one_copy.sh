#!/usr/bin/env bash
# One copy per folder. A second start in the folder where the player runs
# asks the running copy to show its window again (also after "_" took it off
# the screen, under a window manager) and ends at once with status 0, without
# a box and without reading or writing a state file (traced); the first copy
# plays on. Where it cannot ask (another runtime folder: another session, or
# another user), it says "Tandemia ya está abierto en esta carpeta." in the
# error box and ends when that is answered. The socket they meet at is the
# user's alone. A first copy killed with SIGKILL leaves no lock behind, and
# its socket blocks nothing; copies in two folders run side by side. A file
# at a socket's path that is not a socket is left as it is.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}" strace

main_name="Tandemia Reproductor multimedia"
media=$E2E_TMP/media
mkdir -p "$media"
e2e_tone "$media/t1.wav" 30 440 'Tono uno'
e2e_write_config "$E2E_RUN/config.ini" 5 1 0
e2e_write_list "$E2E_RUN/lista_1.dat" "$media/t1.wav"
e2e_write_list "$E2E_RUN/lista_2.dat" "$media/t1.wav"

state_of() {  # FOLDER: every state file's bytes and modification time
  local f
  for f in config.ini lista_1.dat lista_2.dat; do
    printf '%s %s %s\n' "$f" "$(stat -c %Y "$1/$f" 2>/dev/null)" "$(md5sum <"$1/$f" 2>/dev/null)"
  done
}

# other_exit PID SECONDS: waits for that copy to end; its status in OTHER_STATUS.
other_exit() {
  e2e_poll $(($2 * 10)) _e2e_dead "$1" || return 1
  OTHER_STATUS=0
  wait "$1" 2>/dev/null || OTHER_STATUS=$?
}

e2e_start_player
first=$E2E_PID
sleep 1.5   # the lists are loaded
e2e_click_on "$main" main.SpeedButton4   # REPRODUCIR
sleep 1
before=$(state_of "$E2E_RUN")

# The socket of the copy that holds the folder: in the user's runtime
# folder, for nobody else.
socket=$(find "$E2E_TMP/runtime" -maxdepth 1 -name 'tandemia-*.sock' -type s | head -n 1)
[ -n "$socket" ] || e2e_fail "the running copy listens at no socket in its runtime folder: $(ls -la "$E2E_TMP/runtime")"
[ -z "$(find "$socket" -perm /022)" ] || e2e_fail "the socket may be written by others: $(stat -c %A "$socket")"
[ "$(stat -c %u "$socket")" = "$(id -u)" ] || e2e_fail "the socket is not the user's own"

cover_wid=
# off_screen: the first copy's window taken away: by "_" under a window
# manager; on the bare server (where nothing minimises) another program's
# window put over it.
off_screen() {
  if [ -n "$E2E_WM" ]; then
    e2e_click_on "$main" main.SpeedButton2   # _
    e2e_poll 50 e2e_iconic "$main" || e2e_fail "\"_\" did not take the main window off the screen"
  else
    if [ -z "$cover_wid" ]; then
      command -v xmessage >/dev/null || e2e_fail "xmessage is missing (Debian package x11-utils)"
      xmessage -geometry +300+300 -title "otra ventana" "otra ventana" >/dev/null 2>&1 &
      E2E_OTHER_PIDS+=($!)
      cover_wid=$(e2e_wait_window "otra ventana" 5) || e2e_fail "the other program's window did not appear"
    else
      xdotool windowraise "$cover_wid"
    fi
    e2e_poll 20 e2e_above "$cover_wid" "$main" || e2e_fail "the other program's window is not over the main window"
  fi
}
# back_on_screen WHAT: the main window is on the screen again, in front.
back_on_screen() {
  if [ -n "$E2E_WM" ]; then
    e2e_poll 50 eval '! e2e_iconic "$main" && [ "$(e2e_map_state "$main")" = IsViewable ]' || {
      e2e_screenshot still-minimised >/dev/null
      e2e_fail "$1 did not bring the minimised window back"
    }
  else
    e2e_poll 50 e2e_above "$main" "$cover_wid" || {
      e2e_screenshot still-below >/dev/null
      e2e_fail "$1 did not raise the window"
    }
  fi
}
# quiet_start WHAT: a second copy in the same folder ends at once, with status
# 0, and shows no window of its own.
quiet_start() {
  e2e_run_other "$E2E_RUN" "$2"
  other_exit "$E2E_OTHER_PID" 10 || {
    e2e_screenshot "$2" >/dev/null
    e2e_fail "$1 did not end within 10 s"
  }
  [ "$OTHER_STATUS" -eq 0 ] || e2e_fail "$1 ended with status $OTHER_STATUS: $(head -n 3 "$E2E_TMP/$2.err.log")"
  [ -z "$(e2e_windows "Tandemia")" ] || e2e_fail "$1 showed a box"
  [ "$(e2e_all_windows "$main_name" | wc -l)" -eq 1 ] || e2e_fail "$1 made a main window of its own"
}

# The second copy in the same folder, every file system call of it traced.
off_screen
real=$E2E_PROGRAM
mkdir -p "$E2E_TMP/bin"
printf '#!/bin/sh\nexec strace -f -qq -e trace=%%file,%%desc -o "%s" "%s" "$@"\n' \
  "$E2E_TMP/second.strace" "$real" >"$E2E_TMP/bin/traced-tandemia"
chmod +x "$E2E_TMP/bin/traced-tandemia"
E2E_PROGRAM=$E2E_TMP/bin/traced-tandemia
quiet_start "the second copy" second
E2E_PROGRAM=$real
back_on_screen "the second start"
e2e_screenshot shown-again >/dev/null

grep -q '\.tandemia\.lock' "$E2E_TMP/second.strace" || e2e_fail "the second copy never looked at the lock file"
if grep -E 'config\.ini|lista_[12]\.dat|registro-' "$E2E_TMP/second.strace" >"$E2E_TMP/touched.log"; then
  cp -f "$E2E_TMP/second.strace" "$E2E_ARTIFACTS/"
  e2e_fail "the second copy touched the state files: $(head -n 3 "$E2E_TMP/touched.log")"
fi

# A copy that cannot reach the running one (another runtime folder) says so.
mkdir -p "$E2E_TMP/runtime2"
chmod 700 "$E2E_TMP/runtime2"
printf '#!/bin/sh\nXDG_RUNTIME_DIR="%s" exec "%s" "$@"\n' "$E2E_TMP/runtime2" "$real" >"$E2E_TMP/bin/elsewhere-tandemia"
chmod +x "$E2E_TMP/bin/elsewhere-tandemia"
E2E_PROGRAM=$E2E_TMP/bin/elsewhere-tandemia
e2e_run_other "$E2E_RUN" unreached
E2E_PROGRAM=$real
unreached=$E2E_OTHER_PID
box=$(e2e_wait_window "Tandemia" 20) || {
  e2e_screenshot no-box >/dev/null
  e2e_fail "the copy that could not ask the running one showed no box"
}
sleep 0.5
e2e_screenshot second-copy-box >/dev/null
[ "$(e2e_all_windows "$main_name" | wc -l)" -eq 1 ] ||
  e2e_fail "the copy that could not ask made a main window of its own"
e2e_key "$box" Return
other_exit "$unreached" 10 || e2e_fail "the copy that could not ask did not end within 10 s of its box being answered"
[ "$OTHER_STATUS" -ne 0 ] || e2e_fail "the copy that could not ask ended with status 0"

[ "$(state_of "$E2E_RUN")" = "$before" ] || e2e_fail "the state files changed while the second copies ran"
e2e_program_running || e2e_fail "the first copy ended"
e2e_screenshot first-plays-on >/dev/null

# SIGKILL: no save, no clean-up; the system lets go of the lock.
kill -KILL "$first"
e2e_wait_exit 10 || e2e_fail "the first copy did not die"
e2e_wait_gone "$main_name" 10 || e2e_fail "the killed copy's window stays"
[ -e "$E2E_RUN/.tandemia.lock" ] || e2e_fail "no lock file in the start folder"
[ -S "$socket" ] || e2e_fail "the killed copy's socket is gone: the next step proves nothing"
e2e_run_program
main=$(e2e_wait_window "$main_name" 20) || e2e_fail "no copy would start after the first was killed"
sleep 2
[ -z "$(e2e_windows "Tandemia")" ] || {
  e2e_screenshot stale-lock >/dev/null
  e2e_fail "a box came up after the killed copy: the lock was stale"
}
# The killed copy's socket blocks nothing: a second start reaches the new copy.
off_screen
quiet_start "a second start after the killed copy" after-kill
back_on_screen "a second start after the killed copy"

# A copy in another folder runs beside it. A regular file of the user's lies
# where that folder's socket goes: it is left byte for byte, the copy says so
# on stderr and plays all the same.
mkdir -p "$E2E_TMP/run2"
e2e_write_config "$E2E_TMP/run2/config.ini" 5 1 0
e2e_write_list "$E2E_TMP/run2/lista_1.dat" "$media/t1.wav"
taken=$E2E_TMP/runtime/$(printf 'tandemia-%x-%x.sock' "$(stat -c %d "$E2E_TMP/run2")" "$(stat -c %i "$E2E_TMP/run2")")
printf 'notas\0\377 de la tienda\n' >"$taken"
taken_sum=$(md5sum <"$taken")
e2e_run_other "$E2E_TMP/run2" elsewhere --reproducir
e2e_poll 200 eval '[ "$(e2e_windows "$main_name" | wc -l)" -eq 2 ]' ||
  e2e_fail "the copy in a second folder did not come up beside the first"
sleep 1
[ -z "$(e2e_windows "Tandemia")" ] || e2e_fail "the copy in a second folder was refused"
_e2e_alive "$E2E_OTHER_PID" || e2e_fail "the copy in a second folder ended"
[ -f "$taken" ] && [ ! -L "$taken" ] && [ "$(md5sum <"$taken")" = "$taken_sum" ] ||
  e2e_fail "the file at the socket's path was not left as it was: $(ls -la "$taken" 2>&1)"
grep -q "$taken no es un socket" "$E2E_TMP/elsewhere.err.log" ||
  e2e_fail "the copy did not say that it leaves the file at its socket's path: $(head -n 3 "$E2E_TMP/elsewhere.err.log")"
e2e_poll 100 eval 'grep -qs ";emitido;" "$E2E_TMP"/run2/registro-*.csv' ||
  e2e_fail "the copy with a file at its socket's path did not play"
# Both windows lie centred, one over the other: the later one is ended first.
_e2e_end "$E2E_OTHER_PID"
[ -f "$E2E_TMP/run2/config.ini" ] || e2e_fail "the copy in the second folder did not save there"
e2e_close_main "$main"
exit 0
