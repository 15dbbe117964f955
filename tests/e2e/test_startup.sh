#!/usr/bin/env bash
# Start-up in an empty folder: one centred main window, the about window on top
# of it that goes away by itself, dragging by the banner, closing with "X", and
# the default settings file left behind, beside the folder's lock file.
#
# With TANDEMIA_E2E_UPDATE_SCREENSHOT=1 the picture of the main window is also
# copied to docs/screenshot.png for the README.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"
e2e_start_x
e2e_start_audio
e2e_run_program

main_name="Tandemia Reproductor multimedia"
main=$(e2e_wait_window "$main_name" 20) || e2e_fail "no window named \"$main_name\" within 20 s"

# The about window is there as soon as the main window is.
about=$(e2e_wait_window "About" 5) || {
  e2e_screenshot no-about
  e2e_fail "no window named \"About\" at start-up"
}
about_seen=$(date +%s%3N)

count=$(e2e_all_windows "$main_name" | wc -l)
[ "$count" -eq 1 ] || e2e_fail "$count windows are named \"$main_name\", expected exactly one"

expect_geometry() {  # WID WHAT X Y W H
  local g
  g=$(e2e_geometry "$1") || e2e_fail "the $2 has no geometry"
  [ "$g" = "$3 $4 $5 $6" ] || e2e_fail "the $2 is at $g (x y width height), expected $3 $4 $5 $6"
}
read -r w h <<<"$(e2e_size_of main)"
expect_geometry "$main" "main window" $(((E2E_SCREEN_WIDTH - w) / 2)) $(((E2E_SCREEN_HEIGHT - h) / 2)) "$w" "$h"
read -r aw ah <<<"$(e2e_size_of about)"
expect_geometry "$about" "about window" $(((E2E_SCREEN_WIDTH - aw) / 2)) $(((E2E_SCREEN_HEIGHT - ah) / 2)) "$aw" "$ah"

# On top: xwininfo lists the root window's children from the top down.
stack=$(xwininfo -root -children 2>/dev/null | awk '$1 ~ /^0x/ {print $1}')
position_in_stack() { printf '%s\n' "$stack" | grep -n -i -x "$(printf '0x%x' "$1")" | cut -d: -f1 | head -n 1; }
main_at=$(position_in_stack "$main")
about_at=$(position_in_stack "$about")
[ -n "$main_at" ] && [ -n "$about_at" ] || e2e_fail "the windows are missing from the stacking order"
[ "$about_at" -lt "$main_at" ] || { e2e_screenshot about-below; e2e_fail "the about window lies below the main window"; }
e2e_screenshot startup >/dev/null

# It goes away by itself about 7 s after start-up.
e2e_wait_gone "About" 12 || { e2e_screenshot about-stays; e2e_fail "the about window is still shown 12 s after start-up"; }
shown_for=$(($(date +%s%3N) - about_seen))
[ "$shown_for" -ge 5000 ] || e2e_fail "the about window went away after only $shown_for ms (expected about 7 s)"
e2e_log "the about window was shown for about $shown_for ms"

# The picture of the main window, for the README.
sleep 0.3
e2e_screenshot main_window "$main" >/dev/null
if [ "${TANDEMIA_E2E_UPDATE_SCREENSHOT:-0}" = 1 ]; then
  mkdir -p "$E2E_SOURCE_DIR/docs"
  cp -f "$E2E_ARTIFACTS/main_window.png" "$E2E_SOURCE_DIR/docs/screenshot.png"
  e2e_log "docs/screenshot.png updated"
fi

# Dragging the banner moves the window by the same distance as the pointer.
read -r x0 y0 _ _ <<<"$(e2e_geometry "$main")"
dx=70 dy=45
read -r bx by <<<"$(e2e_at main.banner)"
e2e_pointer_to $((x0 + bx)) $((y0 + by))
xdotool mousedown 1
for step in 1 2 3 4 5; do
  xdotool mousemove --sync $((x0 + bx + dx * step / 5)) $((y0 + by + dy * step / 5))
  sleep 0.05
done
xdotool mouseup 1
moved() { [ "$(e2e_geometry "$main")" = "$((x0 + dx)) $((y0 + dy)) $w $h" ]; }
e2e_poll 30 moved || e2e_fail "after a drag by $dx,$dy from $x0,$y0 the main window is at $(e2e_geometry "$main")"

# "X" ends the program and the settings are saved with their first values.
e2e_close_main "$main"
e2e_expect_file_bytes "$E2E_RUN/config.ini" '1\r\n1\r\n1\r\n1\r\n1\r\n0\r\n'
left=$(cd "$E2E_RUN" && ls -A | tr '\n' ' ')
[ "$left" = ".tandemia.lock config.ini " ] ||
  e2e_fail "the start folder holds '$left', expected only config.ini and the lock file .tandemia.lock"
exit 0
