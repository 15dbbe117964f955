#!/usr/bin/env bash
# A desktop with no program to open a page (no xdg-open, no browser): the
# about window's banner, "AYUDA" and the information window's links each bring
# the error box, which says what could not be opened and why, and the player
# goes on. Then an xdg-open that takes the page and fails ("no method
# available", status 3): the box says so in xdg-open's own words, read as a
# screen reader reads the box.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"

info_name="Información $(e2e_build_setting TANDEMIA_VENDOR_PHONE '902 123 456')"

# The program under a PATH that holds no opener and no browser.
real=$E2E_PROGRAM
mkdir -p "$E2E_TMP/bin" "$E2E_TMP/nothing"
printf '#!/bin/sh\nunset BROWSER DEFAULT_BROWSER\nPATH=%s exec "%s" "$@"\n' "$E2E_TMP/nothing" "$real" \
  >"$E2E_TMP/bin/tandemia-without-opener"
chmod +x "$E2E_TMP/bin/tandemia-without-opener"
E2E_PROGRAM=$E2E_TMP/bin/tandemia-without-opener

cp "$E2E_SOURCE_DIR/resources/manual.html" "$E2E_RUN/manual.html"
e2e_start_player
about=$(e2e_wait_window "About" 5) || e2e_fail "the about window did not appear"

# told WHAT: the error box comes up for WHAT, is answered, and goes.
told() {
  local box
  box=$(e2e_wait_window "Tandemia" 5) || {
    e2e_screenshot "nothing-told-$2" >/dev/null
    e2e_fail "$1 with no program to open it showed no box"
  }
  e2e_screenshot "told-$2" >/dev/null
  e2e_key "$box" Return
  e2e_wait_gone "Tandemia" 5 || e2e_fail "the box for $1 did not close on Enter"
  e2e_program_running || e2e_fail "the player ended after $1"
}

read -r ax ay _ _ <<<"$(e2e_geometry "$about")"
e2e_pointer_to $((ax + 150)) $((ay + 120))
e2e_pointer_to $((ax + 150)) $((ay + 20))
sleep 0.3
xdotool click 1
told "the about window's banner" banner

e2e_click_on "$main" main.SpeedButton11   # AYUDA
told "\"AYUDA\"" help

e2e_click_on "$main" main.SpeedButton10   # Pulse Aquí para mas información
info=$(e2e_wait_window "$info_name" 5) || e2e_fail "the information window did not open"
e2e_click_on "$info" info.Image1   # Ver Horarios
told "the \"ENTRAR\" beside \"Ver Horarios\"" hours
[ -n "$(e2e_windows "$info_name")" ] || e2e_fail "the information window closed after a failed link"

grep -q "no hay ningún programa que abra" "$E2E_TMP/program.err.log" ||
  e2e_fail "the run did have a program to open pages: $(head -n 3 "$E2E_TMP/program.err.log")"
e2e_close_main "$main"

E2E_PROGRAM=$real
e2e_fake_browser 3 "no method available"
e2e_start_accessibility
e2e_start_player
e2e_wait_gone "About" 12 || e2e_fail "the about window stayed"
e2e_click_on "$main" main.SpeedButton11   # AYUDA
e2e_wait_opened 1 5 || e2e_fail "\"AYUDA\" did not reach xdg-open"
# The box breaks the path after each "/" with a zero-width space.
/usr/bin/python3 "$E2E_LIB_DIR/atspi_tree.py" Tandemia Tandemia 10 "label=No se ha podido abrir \"/*" \
  >"$E2E_TMP/box-tree.txt" 2>&1 &&
  grep -q '^  label "No se ha podido abrir ".*manual.html": no method available (xdg-open terminó con el estado 3)"' \
    "$E2E_TMP/box-tree.txt" || {
  e2e_screenshot failed-opener-box >/dev/null
  e2e_fail "the box for a failed xdg-open does not give its words: $(cat "$E2E_TMP/box-tree.txt")"
}
e2e_screenshot failed-opener >/dev/null
box=$(e2e_wait_window "Tandemia" 5) || e2e_fail "no box for a failed xdg-open"
e2e_key "$box" Return
e2e_wait_gone "Tandemia" 5 || e2e_fail "the box for the failed xdg-open did not close on Enter"
e2e_close_main "$main"
exit 0
