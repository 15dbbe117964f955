#!/usr/bin/env bash
# A start from the desktop menu: the desktop entry's own command line keeps the
# lists, the settings and the lock in ~/Tandemia, made at the first start, and
# nothing in the folder the menu started it from; the next start finds them
# there. A home in which that folder cannot be used is reported and the player
# ends. Both desktop entries the project ships pass desktop-file-validate.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"
command -v desktop-file-validate >/dev/null ||
  e2e_fail "desktop-file-validate is missing (bash scripts/setup.sh --tests installs it)"

for entry in tandemia.desktop tandemia-autostart.desktop; do
  report=$(desktop-file-validate "$E2E_SOURCE_DIR/resources/$entry" 2>&1) ||
    e2e_fail "$entry does not validate: $report"
  [ -z "$report" ] || e2e_fail "desktop-file-validate has remarks on $entry: $report"
done

exec_line=$(sed -n 's/^Exec=//p' "$E2E_SOURCE_DIR/resources/tandemia.desktop")
read -r -a command <<<"$exec_line"
[ "${command[0]:-}" = tandemia ] || e2e_fail "the desktop entry runs '${command[0]:-}', not tandemia"
args=("${command[@]:1}")
home=$E2E_TMP/home   # the private home e2e_run_program gives the player
lists=$home/Tandemia
main_name="Tandemia Reproductor multimedia"

e2e_start_x
e2e_start_audio

# The first start from the menu makes the folder and works there.
[ ! -e "$lists" ] || e2e_fail "$lists exists before the first start"
e2e_start_player "${args[@]}"
sleep 1.5   # the state files are loaded at the first 100 ms tick; a close before saves nothing
[ -d "$lists" ] || e2e_fail "no folder $lists after the first start"
[ -e "$lists/.tandemia.lock" ] || e2e_fail "the player does not hold $lists"
e2e_close_main "$main"
e2e_expect_file_bytes "$lists/config.ini" '1\r\n1\r\n1\r\n1\r\n1\r\n0\r\n'
left=$(cd "$E2E_RUN" && ls -A | tr '\n' ' ')
[ -z "$left" ] || e2e_fail "the folder the menu started from holds '$left'"

# The next start reads what the folder holds (N = 7, M = 3, random order).
e2e_write_config "$lists/config.ini" 7 3 1
printf '\r\n/musica/uno.mp3\r\n' >"$lists/lista_1.dat"
e2e_run_program "${args[@]}"
main=$(e2e_wait_window "$main_name" 20) || e2e_fail "the main window did not appear at the second start"
sleep 1.5   # the state files are loaded at the first 100 ms tick
e2e_close_main "$main"
e2e_expect_file_bytes "$lists/config.ini" '1\r\n1\r\n1\r\n7\r\n3\r\n1\r\n'
e2e_expect_file_bytes "$lists/lista_1.dat" '\r\n/musica/uno.mp3\r\n'
left=$(cd "$E2E_RUN" && ls -A | tr '\n' ' ')
[ -z "$left" ] || e2e_fail "the folder the menu started from holds '$left'"

# From a terminal, without the entry's option, the current folder as ever.
e2e_run_program
main=$(e2e_wait_window "$main_name" 20) || e2e_fail "the main window did not appear from the terminal"
sleep 1.5   # loaded, so that the close saves
e2e_close_main "$main"
[ -f "$E2E_RUN/config.ini" ] || e2e_fail "a start from a terminal did not work in the current folder"
rm -f "$E2E_RUN/config.ini" "$E2E_RUN/.tandemia.lock"

# A home whose "Tandemia" is a file: said in the error box, and the end.
mv "$lists" "$home/Tandemia.kept"
: >"$lists"
e2e_run_program "${args[@]}"
box=$(e2e_wait_window "Tandemia" 20) || e2e_fail "no box for a ~/Tandemia that is not a folder"
e2e_screenshot unusable-home >/dev/null
[ -z "$(e2e_windows "$main_name")" ] || e2e_fail "the main window came up without its folder"
e2e_key "$box" Return
e2e_wait_exit 10 || e2e_fail "the player did not end after its box"
[ "$E2E_STATUS" -ne 0 ] || e2e_fail "the player ended with status 0 without its folder"
left=$(cd "$E2E_RUN" && ls -A | tr '\n' ' ')
[ -z "$left" ] || e2e_fail "the player wrote '$left' into the folder it was started from"
exit 0
