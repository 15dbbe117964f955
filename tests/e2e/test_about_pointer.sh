#!/usr/bin/env bash
# The about window under a pointer that comes in from outside the program's
# windows: resting on the picture and moving on to the banner leaves the
# window where it is, with the banner shown. It stays until its 7 s are over
# (first start), or until a click on the banner (second start), which opens
# the maker's site. Run bare and under openbox (TANDEMIA_E2E_WM=openbox).
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"

about_site=$(e2e_build_setting TANDEMIA_ABOUT_SITE https://www.tandemia.example)

e2e_fake_browser
e2e_start_x

# still_shown WID TENTHS WHAT: the window stays mapped for TENTHS tenths of a
# second, looked at every 0.1 s.
still_shown() {
  local i
  for ((i = 0; i < $2; i++)); do
    [ "$(e2e_map_state "$1")" = IsViewable ] || {
      e2e_screenshot "about-gone" >/dev/null
      e2e_fail "the about window went away $3"
    }
    sleep 0.1
  done
}

# start: the pointer outside every window, then the player; sets main, about,
# about_seen (ms) and ax, ay (the about window's place).
start() {
  e2e_pointer_to 5 5
  e2e_start_player --no-audio
  about=$(e2e_wait_window "About" 5) || e2e_fail "the about window did not appear"
  about_seen=$(date +%s%3N)
  read -r ax ay _ _ <<<"$(e2e_geometry "$about")"
  sleep 0.3
  e2e_screenshot "$1-before" "$about" >/dev/null
}

# onto_banner RUN: the pointer onto the picture's point 150,100, then up to
# the banner's rows; the window must stay through both, and show the banner.
onto_banner() {
  e2e_pointer_to $((ax + 150)) $((ay + 100))
  still_shown "$about" 10 "when the pointer came onto it"
  e2e_pointer_to $((ax + 150)) $((ay + 20))
  still_shown "$about" 10 "when the pointer moved on to its banner"
  e2e_pointer_to $((ax + 150)) $((ay + 120))  # out of the way of the picture
  e2e_pointer_to $((ax + 150)) $((ay + 30))   # and back: the banner stays
  e2e_screenshot "$1-banner" "$about" >/dev/null
  convert "$E2E_ARTIFACTS/$1-before.png" -crop 300x50+0+0 +repage "$E2E_ARTIFACTS/$1-before-top.png"
  convert "$E2E_ARTIFACTS/$1-banner.png" -crop 300x50+0+0 +repage "$E2E_ARTIFACTS/$1-banner-top.png"
  local d
  d=$(compare -metric AE "$E2E_ARTIFACTS/$1-before-top.png" "$E2E_ARTIFACTS/$1-banner-top.png" null: 2>&1)
  [ "${d%% *}" != 0 ] || e2e_fail "$1: the banner did not show with the pointer in the picture's top rows"
}

# First start: the window stays with the pointer on its banner until its timer.
start run1
onto_banner run1
rest=$((5000 - ($(date +%s%3N) - about_seen)))
[ "$rest" -gt 0 ] && still_shown "$about" $((rest / 100)) \
  "before its 7 s were over, with the pointer on its banner"
e2e_wait_gone "About" 7 || e2e_fail "the about window was still there 12 s after the start"
[ ! -s "$E2E_OPENED" ] || e2e_fail "something was opened without a click: $(cat "$E2E_OPENED")"
e2e_close_main "$main"

# Second start: a click on the banner hides the window and opens the site.
start run2
onto_banner run2
xdotool click 1
e2e_wait_gone "About" 2 || e2e_fail "a click on the about window's banner did not hide it"
e2e_wait_opened 1 5 || e2e_fail "the banner's click opened nothing"
[ "$(cat "$E2E_OPENED")" = "$about_site" ] || e2e_fail "the banner opened '$(cat "$E2E_OPENED")', expected '$about_site'"
e2e_program_running || e2e_fail "the player ended after the banner's click"
e2e_close_main "$main"
exit 0
