#!/usr/bin/env bash
# The start folder on a network share that stops answering
# (tests/support/hang_fs.sh), whose close of the lock file (.tandemia.lock)
# waits for the server too. Throughout, the window answers its window
# manager's ping within 3 s.
# 1. SIGTERM: the save gives up after 1.5 s, and the main thread ends within
#    2 s of the signal, the lock's close left to a thread of its own (the
#    process itself ends once the share answers).
# 2. "X": after the close's 10 s the one box asks whether to quit without
#    saving; Escape ("No") keeps the player, with no other box after it. A
#    second "X" asks again, and "Sí" (Tab, Space) ends the main thread within
#    2 s of the answer.
# 3. The share answers while the question waits: the save goes on and ends
#    (here as a failure: the share is read-only), the question goes by
#    itself, and the failure's error box and the usual question follow.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}" python3

served=$E2E_TMP/served
mkdir -p "$served"
e2e_tone "$E2E_TMP/local.wav" 3 660 'Tono local'
e2e_write_config "$served/config.ini" 999 1 0
printf '0\r\n3\r\n' >"$served/volumen.ini"   # levelling off: nothing is measured
e2e_write_list "$served/lista_1.dat" "$E2E_TMP/local.wav"
: >"$served/.tandemia.lock"                  # the share is read-only: the lock file is there
share=$E2E_TMP/recurso
e2e_start_share "$served" "$share"
E2E_RUN=$share

elapsed_since() { python3 -c "import time; print(round(time.time() - $1, 1))"; }
at_most() { python3 -c "import sys; sys.exit(0 if $1 <= $2 else 1)"; }
boxes() { e2e_windows "Tandemia" | wc -l; }
# start_on_share: the player in the share, its state loaded; sets $main.
start_on_share() {
  e2e_share ctl revive >/dev/null || e2e_fail "the share did not revive"
  e2e_start_player
  sleep 1.5  # the state files are loaded at the first 100 ms tick
  e2e_wait_gone "About" 12 || e2e_fail "the about window stayed"
  e2e_share ctl block-flush .tandemia.lock >/dev/null || e2e_fail "the share did not take block-flush"
  e2e_share ctl die >/dev/null || e2e_fail "the share did not die"
}
# main_gone_within SECONDS WHAT: the main thread ends within SECONDS of now.
main_gone_within() {
  local started took
  started=$(date +%s.%N)
  e2e_wait_main_exit 4 || { e2e_screenshot still-running >/dev/null; e2e_fail "the main thread was still running 4 s after $2"; }
  took=$(elapsed_since "$started")
  e2e_log "the main thread ended $took s after $2"
  at_most "$took" "$1" || e2e_fail "the main thread ended $took s after $2, not within $1 s"
}
# reaped STATUS: the share answers again, and the process ends with STATUS.
reaped() {
  e2e_share ctl revive >/dev/null || e2e_fail "the share did not revive"
  e2e_wait_exit 5 || e2e_fail "the player was not reaped within 5 s of the share answering"
  [ "$E2E_STATUS" -eq "$1" ] || e2e_fail "the player ended with status $E2E_STATUS, not $1"
}

e2e_start_x
e2e_start_audio

# ------------------------------------------------ 1. SIGTERM
start_on_share
kill -TERM "$E2E_PID"
main_gone_within 2 SIGTERM
grep -q 'no responde' "$E2E_TMP/program.err.log" || e2e_fail "stderr does not say the folder does not answer"
reaped 1   # the save did not end: the status says so
e2e_log "1: the main thread ended within 2 s of SIGTERM"

# ------------------------------------------------ 2. the close box
start_on_share
e2e_watch_answers "$main"
e2e_click_on "$main" main.SpeedButton1   # X
box=$(e2e_wait_window "Tandemia" 14) || { e2e_screenshot no-box >/dev/null; e2e_fail "no box within 14 s of X"; }
e2e_screenshot question >/dev/null
e2e_key "$box" Escape   # "No"
e2e_wait_gone "Tandemia" 3 || e2e_fail "the box did not go on Escape, or another came after it"
for ((i = 0; i < 15; i++)); do
  [ "$(boxes)" -eq 0 ] || { e2e_screenshot second-box >/dev/null; e2e_fail "another box came after \"No\": the first did not ask"; }
  sleep 0.2
done
e2e_program_running || e2e_fail "the player ended after \"No\""
e2e_main_thread_gone && e2e_fail "the main thread ended after \"No\""
# Asked again; the save before still holds this one up.
e2e_click_on "$main" main.SpeedButton1   # X
box=$(e2e_wait_window "Tandemia" 14) || e2e_fail "no box within 14 s of the second X"
e2e_watch_end
e2e_key "$box" Tab      # from "No" to "Sí"
xdotool key space       # Sí: quit without saving
main_gone_within 2 "\"Sí\""
reaped 0
e2e_log "2: the box asked, \"No\" kept the player and \"Sí\" ended it"

# ------------------------------------------------ 3. the save ends meanwhile
start_on_share
e2e_click_on "$main" main.SpeedButton1   # X
box=$(e2e_wait_window "Tandemia" 14) || e2e_fail "no box within 14 s of X"
e2e_share ctl revive >/dev/null || e2e_fail "the share did not revive"
e2e_poll 30 eval '! e2e_windows Tandemia | grep -q -x "$box"' ||
  { e2e_screenshot box-stays >/dev/null; e2e_fail "the question stayed after the save ended"; }
error=$(e2e_wait_window "Tandemia" 5) || e2e_fail "no error box for the save that failed once the share answered"
e2e_key "$error" Return
other_box() { e2e_windows "Tandemia" | grep -v -x "$error" | grep -q .; }
e2e_poll 50 other_box || e2e_fail "no question after the save's error"
question=$(e2e_windows "Tandemia" | grep -v -x "$error" | head -n 1)
e2e_key "$question" Escape   # "No"
sleep 1
e2e_program_running || e2e_fail "the player ended after \"No\""
e2e_stop_program
e2e_log "3: the question went when the save ended, and its failure was told"
exit 0
