#!/usr/bin/env bash
# The addresses the player hands to the desktop: the maker's site from the
# about window's banner (which hides the about window at once), the help page
# from "AYUDA" (the start folder's copy: a run from the build folder has no
# installed one beside it), and the vendor's two pages
# from the information window's "ENTRAR" pictures, which leave it open.
# The desktop's opener is a stand-in that only writes down what it was given.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"

about_site=$(e2e_build_setting TANDEMIA_ABOUT_SITE https://www.tandemia.example)
vendor_site=$(e2e_build_setting TANDEMIA_VENDOR_SITE https://www.tandemia-audio.example)
info_name="Información $(e2e_build_setting TANDEMIA_VENDOR_PHONE '902 123 456')"

e2e_fake_browser
e2e_start_player
about=$(e2e_wait_window "About" 5) || e2e_fail "the about window did not appear"
about_seen=$(date +%s%3N)

# opened_line N EXPECTED WHAT: the N-th address opened must be EXPECTED.
opened_line() {
  e2e_wait_opened "$1" 5 || e2e_fail "$3 opened nothing within 5 s (opened so far: $(tr '\n' ' ' <"$E2E_OPENED"))"
  local got
  got=$(sed -n "$1p" "$E2E_OPENED")
  [ "$got" = "$2" ] || e2e_fail "$3 opened '$got', expected '$2'"
}

# The banner shows once the pointer is in the top 50 rows of the picture.
read -r ax ay _ _ <<<"$(e2e_geometry "$about")"
e2e_pointer_to $((ax + 150)) $((ay + 120))
e2e_pointer_to $((ax + 150)) $((ay + 20))
sleep 0.3
xdotool click 1
e2e_wait_gone "About" 2 || e2e_fail "a click on the about window's banner did not hide it"
[ $(($(date +%s%3N) - about_seen)) -lt 5000 ] ||
  e2e_fail "the about window went away only when its 7 s were nearly over, not at the click"
opened_line 1 "$about_site" "the about window's banner"

# "AYUDA": a program run from the build folder has no installed data folder
# beside it, and no path of the source tree to fall back on: with no
# manual.html in the start folder, nothing is opened.
ayuda() { e2e_click_on "$main" main.SpeedButton11; }
ayuda
sleep 1
[ "$(wc -l <"$E2E_OPENED")" -eq 1 ] ||
  e2e_fail "\"AYUDA\" with no manual.html anywhere opened '$(sed -n 2p "$E2E_OPENED")'"
# With a copy in the start folder, that copy.
cp "$E2E_SOURCE_DIR/resources/manual.html" "$E2E_RUN/manual.html"
ayuda
opened_line 2 "file://$E2E_RUN/manual.html" "\"AYUDA\" with a manual.html in the start folder"

# The information window's two pictures, each its own page.
e2e_click_on "$main" main.SpeedButton10   # Pulse Aquí para mas información
info=$(e2e_wait_window "$info_name" 5) || e2e_fail "the information window did not open"
e2e_click_on "$info" info.Image1   # Ver Horarios
opened_line 3 "$vendor_site/horarios.html" "the \"ENTRAR\" beside \"Ver Horarios\""
e2e_click_on "$info" info.Image2   # Pedidos Por Internet
opened_line 4 "$vendor_site/pedidos/index.html" "the \"ENTRAR\" beside \"Pedidos Por Internet\""
sleep 0.3
[ -n "$(e2e_windows "$info_name")" ] || e2e_fail "the information window closed after a link was opened"

e2e_close_main "$main"
[ "$(wc -l <"$E2E_OPENED")" -eq 4 ] || e2e_fail "more was opened than asked for: $(tr '\n' ' ' <"$E2E_OPENED")"
exit 0
