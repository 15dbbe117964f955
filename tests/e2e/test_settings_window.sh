#!/usr/bin/env bash
# The settings window at its own size, worked with the keyboard. It opens with
# a client area of 329x199, centred over the player, and leaves REPRODUCIR
# free to click; under a window manager it is a dialog of the main window
# that cannot be maximised or resized. The keyboard starts on N; Ctrl+Tab,
# Ctrl+PageDown and Ctrl+PageUp turn to the other page ("Volumen", the
# levelling) with the keyboard on its first control, as do Tab to the page
# tabs and Right; Escape closes from either page. What the keys set is what
# the close saves. Run bare and under openbox (TANDEMIA_E2E_WM=openbox).
set -uo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"

e2e_write_config "$E2E_RUN/config.ini" 5 1 0
e2e_start_x
e2e_run_program
main=$(e2e_wait_window "Tandemia Reproductor multimedia" 20) || e2e_fail "the main window did not appear"
e2e_wait_gone "About" 12 || e2e_fail "the about window stayed"
sleep 0.3

open_settings() {
  e2e_click_on "$main" main.SpeedButton7   # Configuración
  settings=$(e2e_wait_window "Configuración" 5) || e2e_fail "the settings window did not open"
  sleep 0.4

}
key() {  # KEY...: typed into the settings window, one after another
  local k
  for k in "$@"; do
    e2e_key "$settings" "$k"
    sleep 0.15
  done
}
closed_by_escape() {
  key Escape
  e2e_wait_gone "Configuración" 5 || e2e_fail "Escape did not close the settings window ($1)"
}

open_settings
g=($(e2e_geometry "$settings")) || e2e_fail "the settings window has no geometry"
[ "${g[2]}x${g[3]}" = 329x199 ] || e2e_fail "the settings window's client area is ${g[2]}x${g[3]}, not 329x199"
# Its frame included, it leaves the middle of REPRODUCIR free.
f=($(e2e_frame_extents "$settings"))
play=($(e2e_window_point "$main" $(e2e_at main.SpeedButton4)))
if [ "${play[0]}" -ge $((g[0] - f[0])) ] && [ "${play[0]}" -lt $((g[0] + g[2] + f[1])) ] &&
  [ "${play[1]}" -ge $((g[1] - f[2])) ] && [ "${play[1]}" -lt $((g[1] + g[3] + f[3])) ]; then
  e2e_screenshot covers-play >/dev/null
  e2e_fail "the settings window at ${g[*]} (frame ${f[*]}) covers REPRODUCIR's middle at ${play[*]}"
fi
if [ -n "$E2E_WM" ]; then
  xprop -id "$settings" _NET_WM_WINDOW_TYPE WM_TRANSIENT_FOR _NET_WM_ALLOWED_ACTIONS >"$E2E_TMP/props.txt"
  e2e_log "$(tr '\n' ' ' <"$E2E_TMP/props.txt")"
  grep -q '^_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_DIALOG' "$E2E_TMP/props.txt" ||
    e2e_fail "the settings window is not a dialog: $(grep WINDOW_TYPE "$E2E_TMP/props.txt")"
  grep -qi "WM_TRANSIENT_FOR(WINDOW): window id # $(printf '0x%x' "$main")\$" "$E2E_TMP/props.txt" ||
    e2e_fail "the settings window is not the main window's: $(grep TRANSIENT "$E2E_TMP/props.txt")"
  grep -q '_NET_WM_ACTION_CLOSE' "$E2E_TMP/props.txt" || e2e_fail "the settings window cannot be closed by its frame"
  ! grep -qE '_NET_WM_ACTION_(MAXIMIZE|RESIZE)' "$E2E_TMP/props.txt" ||
    e2e_fail "the settings window may be maximised or resized: $(grep ALLOWED "$E2E_TMP/props.txt")"
fi

# The keyboard is on N; Ctrl+Tab turns to "Volumen", on its check box.
key Up                         # N: 5, then 6
e2e_screenshot settings-principal "$settings" >/dev/null
key ctrl+Tab Tab Up            # the lift: 4 dB
e2e_screenshot settings-volumen "$settings" >/dev/null
closed_by_escape "on the page Volumen"

# Opened again where it was left; Ctrl+PageDown turns to "Cadena", then
# round to the first page, on N.
open_settings
key ctrl+Next ctrl+Next Up     # N: 7
# Tab goes round the page to the page tabs, where Right turns the page, and
# Tab then reaches the levelling's controls.
key Tab Tab Tab Tab Right Tab space   # M, the text, Cerrar, the tabs; Volumen; the box: levelling off
# Ctrl+PageUp turns back, on N again.
key ctrl+Prior Up              # N: 8
closed_by_escape "on the page Principal"

e2e_close_main "$main"
n=$(sed -n 4p "$E2E_RUN/config.ini" | tr -d '\r')
[ "$n" = 8 ] || e2e_fail "the keys left N at '$n', not 8"
levels=$(tr -d '\r' <"$E2E_RUN/volumen.ini" | tr '\n' ' ')
[ "$levels" = "0 4 " ] || e2e_fail "the keys left the levelling at '$levels', not off with a lift of 4 dB"
exit 0
