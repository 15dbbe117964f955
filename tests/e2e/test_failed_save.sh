#!/usr/bin/env bash
# A close whose save fails (the start folder is gone): the error is shown, the
# player asks whether to quit without saving, and a hurried Enter after the
# error box answers "No" (the default): it keeps running, and once the folder
# is back the next close saves everything and ends. In a second run, Escape
# is "No" too, and choosing "Sí" ends the player; the files of the first run
# are still whole.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"

e2e_write_config "$E2E_RUN/config.ini" 3 2 1
printf '\r\n/srv/musica/uno.mp3\r\n' >"$E2E_RUN/lista_1.dat"

e2e_start_player
sleep 1.5  # loaded at the first 100 ms tick
e2e_wait_gone "About" 12 || e2e_fail "the about window stayed"

# Take the folder away (as root, permissions would not stop the save).
mv "$E2E_RUN" "$E2E_TMP/away"
e2e_click_on "$main" main.SpeedButton1   # X

error=$(e2e_wait_window "Tandemia" 5) || { e2e_screenshot no-error; e2e_fail "no error box for the failed save"; }
e2e_screenshot save-error >/dev/null
e2e_key "$error" Return
other_box() { e2e_windows "Tandemia" | grep -v -x "$error" | grep -q .; }
e2e_poll 50 other_box || { e2e_screenshot no-question; e2e_fail "no question after the save error"; }
question=$(e2e_windows "Tandemia" | grep -v -x "$error" | head -n 1)
e2e_screenshot quit-question >/dev/null
e2e_key "$question" Return   # the default answer, "No": stay
sleep 1.5
e2e_program_running || e2e_fail "the player ended although the answer was not to quit without saving"
[ -n "$(e2e_windows "Tandemia Reproductor multimedia")" ] || e2e_fail "the main window went away after \"No\""
[ -z "$(e2e_windows "Tandemia")" ] || { e2e_screenshot box-stays; e2e_fail "a box is still shown after \"No\""; }

# The folder is back: the next close saves and ends.
mv "$E2E_TMP/away" "$E2E_RUN"
e2e_close_main "$main"
e2e_expect_file_bytes "$E2E_RUN/config.ini" '1\r\n1\r\n1\r\n3\r\n2\r\n1\r\n'
e2e_expect_file_bytes "$E2E_RUN/lista_1.dat" '\r\n/srv/musica/uno.mp3\r\n'
left=$(cd "$E2E_RUN" && ls -A | tr '\n' ' ')
[ "$left" = ".tandemia.lock config.ini lista_1.dat " ] || e2e_fail "the start folder holds '$left' after the save"

e2e_run_program
main=$(e2e_wait_window "Tandemia Reproductor multimedia" 20) || e2e_fail "the main window did not appear again"
sleep 1.5
e2e_wait_gone "About" 12 || e2e_fail "the about window stayed"
mv "$E2E_RUN" "$E2E_TMP/away"
e2e_click_on "$main" main.SpeedButton1   # X
error=$(e2e_wait_window "Tandemia" 5) || e2e_fail "no error box for the second failed save"
e2e_key "$error" Return
e2e_poll 50 other_box || e2e_fail "no question after the second save error"
question=$(e2e_windows "Tandemia" | grep -v -x "$error" | head -n 1)
e2e_key "$question" Escape   # "No" as well
sleep 1.5
e2e_program_running || e2e_fail "the player ended after Escape at the question"
[ -z "$(e2e_windows "Tandemia")" ] || e2e_fail "a box is still shown after Escape"
e2e_click_on "$main" main.SpeedButton1   # X again
error=$(e2e_wait_window "Tandemia" 5) || e2e_fail "no error box for the third failed save"
e2e_key "$error" Return
e2e_poll 50 other_box || e2e_fail "no question after the third save error"
question=$(e2e_windows "Tandemia" | grep -v -x "$error" | head -n 1)
e2e_key "$question" Tab      # from "No" to "Sí"
xdotool key space            # Sí: quit without saving
e2e_wait_exit 10 || e2e_fail "the player did not end after \"Sí\" to quitting without saving"
[ "$E2E_STATUS" -eq 0 ] || e2e_fail "the player ended with status $E2E_STATUS after quitting without saving"
mv "$E2E_TMP/away" "$E2E_RUN"
e2e_expect_file_bytes "$E2E_RUN/config.ini" '1\r\n1\r\n1\r\n3\r\n2\r\n1\r\n'
e2e_expect_file_bytes "$E2E_RUN/lista_1.dat" '\r\n/srv/musica/uno.mp3\r\n'
exit 0
