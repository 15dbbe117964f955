#!/usr/bin/env bash
# The now-playing strip after PARAR: its last frame stays until the window is
# next repainted by the system; once a window that covered the strip has moved
# away, the strip's area shows the banner again, as before the first play.
# The covering window is the settings window, moved over the strip and away
# again, so the main window gets a real expose from the X server.
# Run bare and under openbox (TANDEMIA_E2E_WM=openbox).
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"

track=$E2E_RUN/tono.wav
e2e_tone "$track" 20 440 'Tono de prueba'
e2e_write_list "$E2E_RUN/lista_1.dat" "$track"

e2e_start_x
e2e_start_audio
e2e_pointer_to 1010 750
e2e_start_player
read -r mx my _ _ <<<"$(e2e_geometry "$main")"

# strip NAME: a picture of the strip's area of the main window.
strip() {
  e2e_pointer_to 1010 750
  sleep 0.3
  e2e_screenshot "$1-main" "$main" >/dev/null
  convert "$E2E_ARTIFACTS/$1-main.png" -crop 313x17+8+48 +repage "$E2E_ARTIFACTS/$1.png" ||
    e2e_fail "cannot crop $1"
}
differing() {
  local d
  d=$(compare -metric AE "$E2E_ARTIFACTS/$1.png" "$E2E_ARTIFACTS/$2.png" null: 2>&1)
  echo "${d%% *}"
}
main_colour() {
  convert "$E2E_ARTIFACTS/$1.png" -format %c histogram:info:- | sort -rn | head -n 1
}
# settings_to X Y: moves the settings window's top-left corner to screen X, Y.
settings_to() {
  xdotool windowmove "$settings" "$1" "$2"
  sleep 0.5
}

sleep 0.5  # the lists are loaded at the first 100 ms tick
strip banner
case "$(main_colour banner)" in
  *"(255,128,64)"*) e2e_fail "the strip is drawn before the first play" ;;
esac

e2e_click_on "$main" main.SpeedButton4   # REPRODUCIR
sleep 2
strip playing
case "$(main_colour playing)" in
  *"(255,128,64)"*) ;;
  *) e2e_fail "the strip does not show its colour while a track plays: $(main_colour playing)" ;;
esac
e2e_click_on "$main" main.SpeedButton6   # PARAR
sleep 0.5
strip stopped
case "$(main_colour stopped)" in
  *"(255,128,64)"*) ;;
  *) e2e_fail "PARAR took the strip's last frame away at once: $(main_colour stopped)" ;;
esac

# The settings window over the strip, then away from it.
e2e_click_on "$main" main.SpeedButton7   # Configuración
settings=$(e2e_wait_window "Configuración" 5) || e2e_fail "the settings window did not open"
settings_to "$mx" $((my + 20))
read -r sx sy sw sh <<<"$(e2e_geometry "$settings")"
[ "$sx" -le $((mx + 8)) ] && [ "$sy" -le $((my + 48)) ] && [ $((sx + sw)) -ge $((mx + 321)) ] &&
  [ $((sy + sh)) -ge $((my + 65)) ] || e2e_fail "the settings window at $sx $sy does not cover the strip"
settings_to $((mx + 100)) $((my + 370))  # clear of the strip and of the play buttons
strip uncovered
d=$(differing banner uncovered)
[ "$d" = 0 ] || e2e_fail "after PARAR, the uncovered strip shows its last frame, not the banner ($d pixels differ; see uncovered.png)"

# Played again, the strip draws again (a busy machine may take a few
# seconds to show it).
e2e_click_on "$main" main.SpeedButton4   # REPRODUCIR
drawn_again() {
  strip again
  case "$(main_colour again)" in
    *"(255,128,64)"*) return 0 ;;
  esac
  return 1
}
sleep 0.5
e2e_poll 10 drawn_again || e2e_fail "the strip is not drawn again after REPRODUCIR: $(main_colour again)"
e2e_click_on "$main" main.SpeedButton6   # PARAR
e2e_close_main "$main"
exit 0
