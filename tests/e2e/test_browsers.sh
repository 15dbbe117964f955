#!/usr/bin/env bash
# Filling both lists through the two library browsers: each opens at the start
# folder, lists only its own kinds of file, sorted, takes a selection made with
# Shift and Ctrl, appends it in list order, and "Terminar" hides it. The close
# writes the added rows.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"

# Nothing is checked when a file is added, so empty files serve.
for f in f.wav c.mid a.wav notas.txt e.wma b.mp3; do : >"$E2E_RUN/$f"; done

e2e_start_player
# The about window would lie over the browsers' file lists.
e2e_wait_gone "About" 12 || e2e_fail "the about window stayed"
read -r mx my _ _ <<<"$(e2e_geometry "$main")"

# open_browser BUTTON NAME: clicks the main window's BUTTON and checks the
# browser's place, centred over the main window.
open_browser() {
  e2e_click_on "$main" "main.$1"
  local wid w h bw bh
  wid=$(e2e_wait_window "$2" 5) || { e2e_screenshot "no-browser"; e2e_fail "no window \"$2\""; }
  read -r w h <<<"$(e2e_size_of main)"
  read -r bw bh <<<"$(e2e_size_of browser)"
  local where expected="$((mx + (w - bw) / 2)) $((my + (h - bh) / 2)) $bw $bh"
  where=$(e2e_geometry "$wid")
  [ "$where" = "$expected" ] || e2e_fail "\"$2\" is at $where, expected $expected"
  echo "$wid"
}

tracks=$(open_browser SpeedButton3 "Acceso a librerias de temas") || exit 1
# Listed: a.wav b.mp3 c.mid e.wma f.wav. Take a and b with Shift, e with Ctrl.
e2e_file_click "$tracks" 0
e2e_file_click "$tracks" 1 shift
e2e_file_click "$tracks" 3 ctrl
e2e_screenshot track-browser "$tracks" >/dev/null
e2e_click_on "$tracks" browser.AddButton   # Cargar temas
sleep 0.3
e2e_click_on "$tracks" browser.BitBtn1   # Terminar
e2e_wait_gone "Acceso a librerias de temas" 5 || e2e_fail "\"Terminar\" did not hide the track browser"

spots=$(open_browser SpeedButton8 "Acceso a librerias de locuciones") || exit 1
# Listed: a.wav b.mp3 e.wma f.wav (no MIDI). Take f.wav, the fourth.
e2e_file_click "$spots" 3
e2e_screenshot announcement-browser "$spots" >/dev/null
e2e_click_on "$spots" browser.AddButton   # Cargar locuciones
sleep 0.3
e2e_click_on "$spots" browser.BitBtn1   # Terminar
e2e_wait_gone "Acceso a librerias de locuciones" 5 || e2e_fail "\"Terminar\" did not hide the announcement browser"

e2e_screenshot filled "$main" >/dev/null
e2e_close_main "$main"
e2e_expect_file_bytes "$E2E_RUN/lista_1.dat" "\r\n$E2E_RUN/a.wav\r\n\r\n$E2E_RUN/b.mp3\r\n\r\n$E2E_RUN/e.wma\r\n"
e2e_expect_file_bytes "$E2E_RUN/lista_2.dat" "\r\n$E2E_RUN/f.wav\r\n"
exit 0
