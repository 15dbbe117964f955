#!/usr/bin/env bash
# The MIDI synthesiser's OpenMP teams: libgomp reads OMP_NUM_THREADS once, as
# it is loaded with the player's libraries, before the player's own code runs.
# Started without the setting, the player starts itself again with
# OMP_NUM_THREADS=1 (the same process, as the system sees it); a value the
# user has set is kept.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"
e2e_start_x

setting_of() { tr '\0' '\n' <"/proc/$1/environ" | sed -n 's/^OMP_NUM_THREADS=//p'; }

for wanted in "" 4; do
  if [ -z "$wanted" ]; then unset OMP_NUM_THREADS; else export OMP_NUM_THREADS=$wanted; fi
  e2e_run_program
  e2e_wait_window "Tandemia Reproductor multimedia" 20 >/dev/null || e2e_fail "the main window did not appear"
  seen=$(setting_of "$E2E_PID")
  [ "$seen" = "${wanted:-1}" ] || e2e_fail "OMP_NUM_THREADS is '$seen' in the player started with '${wanted}', not '${wanted:-1}'"
  kill -TERM "$E2E_PID" 2>/dev/null
  e2e_wait_exit 10 || e2e_fail "the player did not end on SIGTERM"
  [ "$E2E_STATUS" = 0 ] || e2e_fail "the player ended with status $E2E_STATUS"
done
exit 0
