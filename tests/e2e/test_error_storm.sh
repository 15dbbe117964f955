#!/usr/bin/env bash
# Every file of the list is missing (an unplugged drive): one box is on the
# screen at a time however many files fail, and while it is open PARAR stops
# the playback and "X" closes the player with its save.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"

# N = 999: no break; list order. LF line ends: the save rewrites them CR LF.
e2e_write_config "$E2E_RUN/config.ini" 999 1 0
: >"$E2E_RUN/lista_1.dat"
for ((i = 1; i <= 40; i++)); do printf '\n/media/desenchufado/pista%02d.mp3\n' "$i" >>"$E2E_RUN/lista_1.dat"; done
paths() { sed -n 'n;p' "$1" | tr -d '\r'; }
expected=$(paths "$E2E_RUN/lista_1.dat")

e2e_start_player
sleep 1.5
e2e_wait_gone "About" 12 || e2e_fail "the about window stayed"

play() { e2e_click_on "$main" main.SpeedButton4; }
boxes() { e2e_windows "Tandemia" | wc -l; }

play
e2e_wait_window "Tandemia" 5 >/dev/null || { e2e_screenshot no-box; e2e_fail "no box for the missing files"; }
# Files keep failing, one a tick, while the first box stays open.
most=0
for ((i = 0; i < 30; i++)); do
  n=$(boxes)
  [ "$n" -gt "$most" ] && most=$n
  sleep 0.2
done
e2e_screenshot storm >/dev/null
[ "$most" -le 1 ] || e2e_fail "$most boxes were on the screen at once"

# PARAR while the box is open.
e2e_click_on "$main" main.SpeedButton6   # PARAR
sleep 1.5
# The box on screen, then at most the one that gathered what came meanwhile.
for ((answered = 0; answered < 3; answered++)); do
  box=$(e2e_windows "Tandemia" | head -n 1)
  [ -n "$box" ] || break
  e2e_key "$box" Return
  e2e_wait_gone "Tandemia" 3 || true
  sleep 1.5
done
[ "$answered" -le 2 ] || { e2e_screenshot still-boxes; e2e_fail "boxes kept coming after PARAR: the playback did not stop"; }
sleep 3
[ -z "$(e2e_windows "Tandemia")" ] || { e2e_screenshot box-after-stop; e2e_fail "a box came after PARAR and the answers"; }
e2e_program_running || e2e_fail "the player ended"

# "X" while a box is open.
play
e2e_wait_window "Tandemia" 5 >/dev/null || e2e_fail "no box after the second REPRODUCIR"
sleep 2.5
e2e_close_main "$main"
# Saved by the close: CR LF line ends, every row in its place.
[ "$(grep -c $'\r$' "$E2E_RUN/lista_1.dat")" -eq 80 ] || e2e_fail "lista_1.dat was not written by the close"
[ "$(paths "$E2E_RUN/lista_1.dat")" = "$expected" ] || e2e_fail "lista_1.dat does not hold the list's rows"
exit 0
