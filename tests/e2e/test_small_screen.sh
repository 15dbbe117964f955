#!/usr/bin/env bash
# A scale at which the windows would not fit on the screen: QT_SCALE_FACTOR=2
# on a 1366x768 screen would make the frameless main window 1000x900, its
# bottom (the information button, AYUDA, the version) off the screen for
# good. The player says so on stderr and uses the largest scale that fits
# (1.70: 850x765), with the main window and the secondary windows wholly on
# the screen. A scale that fits (1.5) is used as it is, without a word. The
# smaller scale takes a second start, which is the same program under its own
# name and completes the launcher's start-up notification: it gets the
# DESKTOP_STARTUP_ID and XDG_ACTIVATION_TOKEN that the first start was given;
# the help page's opener gets the user's own scale.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"
E2E_SCREEN_WIDTH=1366
E2E_SCREEN_HEIGHT=768

main_name="Tandemia Reproductor multimedia"
info_name="Información $(e2e_build_setting TANDEMIA_VENDOR_PHONE '902 123 456')"

# on_screen WID WHAT: the window (with its frame) lies wholly on the screen.
on_screen() {
  local g f
  g=($(e2e_geometry "$1")) || e2e_fail "$2 has no geometry"
  f=($(e2e_frame_extents "$1"))
  local left=$((g[0] - f[0])) top=$((g[1] - f[2])) right=$((g[0] + g[2] + f[1])) bottom=$((g[1] + g[3] + f[3]))
  [ "$left" -ge 0 ] && [ "$top" -ge 0 ] && [ "$right" -le "$E2E_SCREEN_WIDTH" ] &&
    [ "$bottom" -le "$E2E_SCREEN_HEIGHT" ] || {
    e2e_screenshot "off-screen" >/dev/null
    e2e_fail "$2 lies at ${g[*]} (frame ${f[*]}), not wholly on the ${E2E_SCREEN_WIDTH}x${E2E_SCREEN_HEIGHT} screen"
  }
}

# click_scaled WID NAME SCALE: clicks a control of tests/e2e/layout.sh at its
# place scaled by SCALE.
click_scaled() {
  local at
  at=($(e2e_at "$2"))
  e2e_click_at "$1" $(awk -v x="${at[0]}" -v y="${at[1]}" -v s="$3" 'BEGIN { printf "%d %d", x * s, y * s }')
}

e2e_fake_browser
e2e_start_x
e2e_start_audio
cp "$E2E_SOURCE_DIR/resources/manual.html" "$E2E_RUN/manual.html"

for run in "2 1.70 850 765 told" "1.5 1.5 750 675 silent"; do
  read -r asked used width height word <<<"$run"
  e2e_log "QT_SCALE_FACTOR=$asked"
  export QT_SCALE_FACTOR=$asked DESKTOP_STARTUP_ID="tandemia-prueba_TIME1234" XDG_ACTIVATION_TOKEN=prueba-1234
  e2e_run_program
  unset QT_SCALE_FACTOR DESKTOP_STARTUP_ID XDG_ACTIVATION_TOKEN
  main=$(e2e_wait_window "$main_name" 20) || e2e_fail "the main window did not appear at scale $asked"
  name=$(cat "/proc/$E2E_PID/comm")
  [ "$name" = tandemia ] || e2e_fail "at scale $asked the system knows the player as '$name', not 'tandemia'"
  if [ "$word" = told ]; then
    # The environment the second start was given.
    given=$(tr '\0' '\n' <"/proc/$E2E_PID/environ")
    grep -qx "QT_SCALE_FACTOR=$used" <<<"$given" || e2e_fail "the second start was not given QT_SCALE_FACTOR=$used"
    for variable in DESKTOP_STARTUP_ID=tandemia-prueba_TIME1234 XDG_ACTIVATION_TOKEN=prueba-1234; do
      grep -qx "$variable" <<<"$given" || e2e_fail "the second start was not given $variable"
    done
    e2e_key "$main" F1
    e2e_wait_opened 1 5 || e2e_fail "F1 opened nothing within 5 s"
    opener=$(grep -E '^(QT_SCALE_FACTOR|TANDEMIA_SCALE_BEFORE_FIT)=' "$E2E_OPENED.env" | tr '\n' ' ')
    [ "$opener" = "QT_SCALE_FACTOR=$asked " ] || e2e_fail "the opener got '$opener', not the user's QT_SCALE_FACTOR=$asked alone"
  fi
  sleep 1
  e2e_screenshot "scale-$asked" >/dev/null
  read -r _ _ w h <<<"$(e2e_geometry "$main")"
  [ "$w $h" = "$width $height" ] || e2e_fail "at QT_SCALE_FACTOR=$asked the main window is ${w}x$h, expected ${width}x$height"
  on_screen "$main" "the main window at scale $asked"
  if [ "$word" = told ]; then
    grep -q "QT_SCALE_FACTOR=$used, la mayor escala con la que caben" "$E2E_TMP/program.err.log" ||
      e2e_fail "the smaller scale was not told on stderr: $(cat "$E2E_TMP/program.err.log")"
  else
    ! grep -q "QT_SCALE_FACTOR=" "$E2E_TMP/program.err.log" ||
      e2e_fail "a scale that fits was told about: $(cat "$E2E_TMP/program.err.log")"
  fi
  # The secondary windows: the widest (information), a browser, the settings.
  e2e_wait_gone "About" 10 || e2e_fail "the about window stayed"
  click_scaled "$main" main.SpeedButton10 "$used"
  info=$(e2e_wait_window "$info_name" 5) || e2e_fail "the information window did not open at scale $asked"
  on_screen "$info" "the information window at scale $asked"
  e2e_screenshot "info-$asked" >/dev/null
  click_scaled "$info" info.close_end "$used"
  e2e_wait_gone "$info_name" 5 || e2e_fail "\"Cerrar\" did not close the information window at scale $asked"
  click_scaled "$main" main.SpeedButton3 "$used"
  tracks=$(e2e_wait_window "Acceso a librerias de temas" 5) || e2e_fail "the track browser did not open at scale $asked"
  on_screen "$tracks" "the track browser at scale $asked"
  click_scaled "$main" main.SpeedButton7 "$used"
  settings=$(e2e_wait_window "Configuración" 5) || e2e_fail "the settings window did not open at scale $asked"
  on_screen "$settings" "the settings window at scale $asked"
  e2e_screenshot "windows-$asked" >/dev/null
  e2e_stop_program
done
exit 0
