#!/usr/bin/env bash
# "Pulse Aquí para mas información" opens the information window, named after
# the vendor's telephone number, centred on the screen; "Cerrar" hides it and
# the button brings it back where it was.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"

# The telephone number is a build setting: read it from the program's build.
phone=$(sed -n 's/^TANDEMIA_VENDOR_PHONE:STRING=//p' "$(dirname "$E2E_PROGRAM")/CMakeCache.txt" 2>/dev/null)
phone=${phone:-902 123 456}
info_name="Información $phone"

e2e_start_player
[ -z "$(e2e_windows "$info_name")" ] || e2e_fail "the information window is shown at start-up"

open_info() { e2e_click_on "$main" main.SpeedButton10; }
open_info
info=$(e2e_wait_window "$info_name" 5) || {
  e2e_screenshot no-info
  e2e_fail "no window named \"$info_name\" after a click on \"Pulse Aquí para mas información\""
}
e2e_screenshot info "$info" >/dev/null
read -r iw ih <<<"$(e2e_size_of info)"
expected="$(((E2E_SCREEN_WIDTH - iw) / 2)) $(((E2E_SCREEN_HEIGHT - ih) / 2)) $iw $ih"
where=$(e2e_geometry "$info")
[ "$where" = "$expected" ] || e2e_fail "the information window is at $where (x y width height), expected $expected"

# Its background is the window's red, RGB(206,0,0), just inside the frame.
pixel=$(e2e_pixel "$E2E_ARTIFACTS/info.png" 6 250)
[ "$pixel" = "206,0,0" ] || e2e_fail "the information window's colour near its lower left corner is RGB($pixel)"

e2e_click_on "$info" info.Button1   # Cerrar
e2e_wait_gone "$info_name" 5 || e2e_fail "\"Cerrar\" did not hide the information window"
e2e_program_running || e2e_fail "the player ended when the information window was closed"

open_info
again=$(e2e_wait_window "$info_name" 5) || e2e_fail "the information window did not come back"
[ "$(e2e_all_windows "$info_name" | wc -l)" -eq 1 ] || e2e_fail "a second information window was made"
where=$(e2e_geometry "$again")
[ "$where" = "$expected" ] || e2e_fail "the information window came back at $where, expected $expected"

e2e_close_main "$main"
exit 0
