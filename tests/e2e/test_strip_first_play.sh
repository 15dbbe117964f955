#!/usr/bin/env bash
# The first REPRODUCIR after start-up with a track whose text is wider than
# the strip: the text moves within a second, so that its end can be read.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"

track=$E2E_RUN/tono.wav
e2e_tone "$track" 20 440 'Un titulo bastante largo'
e2e_write_list "$E2E_RUN/lista_1.dat" "$track"

e2e_start_x
e2e_start_audio
e2e_pointer_to 1010 750
e2e_start_player
sleep 0.5  # the lists are loaded at the first 100 ms tick

# strip NAME: a picture of the strip's area of the main window.
strip() {
  e2e_screenshot "$1-main" "$main" >/dev/null
  convert "$E2E_ARTIFACTS/$1-main.png" -crop 313x17+8+48 +repage "$E2E_ARTIFACTS/$1.png" ||
    e2e_fail "cannot crop $1"
}

e2e_click_on "$main" main.SpeedButton4   # REPRODUCIR
sleep 0.4
strip first
sleep 1
strip later
case "$(convert "$E2E_ARTIFACTS/later.png" -format %c histogram:info:- | sort -rn | head -n 1)" in
  *"(255,128,64)"*) ;;
  *) e2e_fail "the strip is not drawn while the track plays" ;;
esac
differing=$(compare -metric AE "$E2E_ARTIFACTS/first.png" "$E2E_ARTIFACTS/later.png" null: 2>&1)
differing=${differing%% *}
e2e_log "pixels that changed in 1 s: $differing"
[ "$differing" -gt 0 ] || e2e_fail "the strip's text stood still for a second after the first REPRODUCIR"
e2e_close_main "$main"
exit 0
