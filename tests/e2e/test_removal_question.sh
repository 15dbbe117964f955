#!/usr/bin/env bash
# The removal question waits for an answer on the main window only: while it
# is open the main window takes no clicks, and an open track browser still
# adds rows. The count of rows taken before the question decides whether the
# markers are cleared, so a row added while it is open counts as a change:
# answered "Sí" with no row selected, nothing is removed but every marker is
# cleared; answered "No", nothing changes but the added row stays.
# Run bare and under openbox (TANDEMIA_E2E_WM=openbox).
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"

MAIN="Tandemia Reproductor multimedia"
TRACKS_BROWSER="Acceso a librerias de temas"
SPOTS_BROWSER="Acceso a librerias de locuciones"
QUESTION="Atención"

# Nothing is checked when a file is added, so empty files serve.
for f in t1.wav t2.wav t3.wav; do : >"$E2E_RUN/$f"; done
T1=$E2E_RUN/t1.wav T2=$E2E_RUN/t2.wav T3=$E2E_RUN/t3.wav
# t1 has played and t2 was started last.
MARKED=" \r\n$T1\r\n00:01\r\n$T2\r\n"

e2e_start_x

crop() {  # FROM TO X Y W H
  convert "$E2E_ARTIFACTS/$1.png" -crop "$5x$6+$3+$4" +repage "$E2E_ARTIFACTS/$2.png" || e2e_fail "cannot crop $1"
}
differing() {
  local d
  d=$(compare -metric AE "$E2E_ARTIFACTS/$1.png" "$E2E_ARTIFACTS/$2.png" null: 2>&1)
  echo "${d%% *}"
}
shot() {  # NAME WID
  e2e_pointer_to 1010 750
  sleep 0.3
  e2e_screenshot "$@" >/dev/null
}

# ask_and_add RUN ANSWER-KEY: with the track browser open and moved clear of
# the main window's middle, "Quitar temas" opens the question; the main window
# must not react to clicks, the browser must add t3; then ANSWER-KEY answers.
ask_and_add() {
  local run=$1 key=$2
  printf "$MARKED" >"$E2E_RUN/lista_1.dat"
  e2e_pointer_to 5 5
  e2e_run_program
  main=$(e2e_wait_window "$MAIN" 20) || e2e_fail "$run: the main window did not appear"
  e2e_wait_gone "About" 12 || e2e_fail "$run: the about window stayed"
  sleep 0.3  # the lists are loaded at the first 100 ms tick

  e2e_click_on "$main" main.SpeedButton3   # Agregar Temas
  tracks=$(e2e_wait_window "$TRACKS_BROWSER" 5) || e2e_fail "$run: the track browser did not open"
  # Beside the main window, as a user puts it to work with both.
  xdotool windowmove "$tracks" 610 20
  e2e_poll 20 eval '[ "$(e2e_geometry "$tracks" | cut -d" " -f2)" -lt 100 ]' ||
    e2e_fail "$run: the track browser did not move aside"

  shot "$run-before" "$main"
  e2e_click_on "$main" main.SpeedButton5   # Quitar temas
  question=$(e2e_wait_window "$QUESTION" 5) || { shot "$run-no-question"; e2e_fail "$run: no question \"$QUESTION\""; }
  e2e_above "$question" "$main" || e2e_fail "$run: the question lies below the main window"
  e2e_above "$tracks" "$main" || e2e_fail "$run: the track browser fell below the main window"

  # The main window waits for the answer: its check box and buttons do nothing.
  e2e_click_on "$main" main.random_mark   # Reproducir aleatóriamente
  e2e_click_on "$main" main.SpeedButton8   # Agregar Locucion
  sleep 0.5
  [ -z "$(e2e_windows "$SPOTS_BROWSER")" ] || e2e_fail "$run: the main window opened a browser while the question was open"
  shot "$run-blocked" "$main"
  crop "$run-before" "$run-box-before" $(e2e_place_of main.CheckBox1)
  crop "$run-blocked" "$run-box-blocked" $(e2e_place_of main.CheckBox1)
  [ "$(differing "$run-box-before" "$run-box-blocked")" = 0 ] ||
    e2e_fail "$run: \"Reproducir aleatóriamente\" changed while the question was open"

  # The browser works: t3 (its third file) is added to the list.
  e2e_file_click "$tracks" 2
  e2e_click_on "$tracks" browser.AddButton   # Cargar temas
  sleep 0.3
  shot "$run-added"
  [ -n "$(e2e_windows "$QUESTION")" ] || e2e_fail "$run: the question went away when the browser was used"

  e2e_key "$question" "$key"
  e2e_wait_gone "$QUESTION" 5 || e2e_fail "$run: $key did not answer the question"
  e2e_click_on "$tracks" browser.BitBtn1   # Terminar
  e2e_wait_gone "$TRACKS_BROWSER" 5 || e2e_fail "$run: \"Terminar\" did not hide the track browser"
  e2e_close_main "$main"
}

# "Sí" (the default, Return), nothing selected: nothing removed, three rows
# now where two were counted, so every marker is cleared.
ask_and_add yes Return
e2e_expect_file_bytes "$E2E_RUN/lista_1.dat" "\r\n$T1\r\n\r\n$T2\r\n\r\n$T3\r\n"

# "No" (Escape): the markers stay, and so does the added row.
ask_and_add no Escape
e2e_expect_file_bytes "$E2E_RUN/lista_1.dat" "$MARKED\r\n$T3\r\n"
exit 0
