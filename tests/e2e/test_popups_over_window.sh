#!/usr/bin/env bash
# The program's popups open where its window is, from the first start, before
# the window was ever dragged: the announcement list's context menu opens at
# the point of the right-click, the month dialog it leads to lies over the
# player, and so does the settings window. (A window manager puts the
# frameless main window into a frame of its own; the program must know where
# it lies on the screen all the same.) Run bare and under openbox
# (TANDEMIA_E2E_WM=openbox).
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"

e2e_start_player --no-audio
e2e_wait_gone "About" 12 || e2e_fail "the about window stayed"
sleep 0.3
m=($(e2e_geometry "$main")) || e2e_fail "the main window has no geometry"
e2e_log "the main window lies at ${m[*]}"

# The mapped windows right below the root that bypass the window manager and
# were not there before the right-click: the program's menu.
overriding() {
  local id
  for id in $(xwininfo -root -children 2>/dev/null | awk '/^ +0x/ {print $1}'); do
    xwininfo -id "$id" 2>/dev/null | grep -q 'Override Redirect State: yes' || continue
    [ "$(e2e_map_state "$id")" = IsViewable ] && echo "$id"
  done
}
popups() { overriding | grep -v -x -F -f "$E2E_TMP/before.txt"; }
_one_popup() { [ -n "$(popups)" ]; }

# The right button on the announcement list, at a known point of the screen.
at=($(e2e_window_point "$main" $(e2e_at main.ListView2 100 40)))
overriding >"$E2E_TMP/before.txt"
echo none >>"$E2E_TMP/before.txt"
e2e_click_at "$main" $(e2e_at main.ListView2 100 40) 3
e2e_poll 50 _one_popup || { e2e_screenshot no-menu >/dev/null; e2e_fail "no menu opened at the right-click"; }
menu=$(popups | head -n 1)
g=($(e2e_geometry "$menu")) || e2e_fail "the menu has no geometry"
e2e_log "right-click at ${at[*]}: the menu lies at ${g[*]}"
if [ $((g[0] - at[0])) -lt -2 ] || [ $((g[0] - at[0])) -gt 2 ] || [ $((g[1] - at[1])) -lt -2 ] ||
  [ $((g[1] - at[1])) -gt 2 ]; then
  e2e_screenshot menu-elsewhere >/dev/null
  e2e_fail "the right-click at ${at[*]} opened the menu at ${g[0]} ${g[1]}"
fi

# Its certificate leads to the month dialog, which lies over the player.
xdotool key i   # the certificate, by its key
dialog=$(e2e_wait_window "Informe de emisiones" 10) || { e2e_screenshot no-dialog >/dev/null; e2e_fail "the month was not asked for"; }
sleep 0.3
# over_main WID WHAT: window WID lies wholly over the main window.
over_main() {
  local d
  d=($(e2e_geometry "$1")) || e2e_fail "the $2 has no geometry"
  e2e_log "the $2 lies at ${d[*]}"
  if [ "${d[0]}" -lt "${m[0]}" ] || [ "${d[1]}" -lt "${m[1]}" ] || [ $((d[0] + d[2])) -gt $((m[0] + m[2])) ] ||
    [ $((d[1] + d[3])) -gt $((m[1] + m[3])) ]; then
    e2e_screenshot "$2-elsewhere" >/dev/null
    e2e_fail "the $2 lies at ${d[*]}, not over the player at ${m[*]}"
  fi
}
over_main "$dialog" "month dialog"
e2e_key "$dialog" Escape
e2e_wait_gone "Informe de emisiones" 5 || e2e_fail "Escape left the month dialog open"

# The settings window, shown the first time, is centred over the player.
e2e_click_on "$main" main.SpeedButton7   # Configuración
settings=$(e2e_wait_window "Configuración" 5) || e2e_fail "the settings window did not open"
sleep 0.3
over_main "$settings" "settings window"
e2e_key "$settings" Escape
e2e_wait_gone "Configuración" 5 || e2e_fail "Escape left the settings window open"

e2e_close_main "$main"
exit 0
