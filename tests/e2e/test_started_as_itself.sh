#!/usr/bin/env bash
# The player runs as the process it was started as: the system knows it by its
# own name (/proc/PID/comm, which ps, pgrep, pidof and killall read), it runs
# under valgrind and through the dynamic loader, and the programs it opens (the
# help page's opener) get the user's own environment, without the variables
# the player sets for itself (the sound library's language) and without any
# the user had not set.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}" valgrind

# Under valgrind, without a display.
valgrind --tool=none --log-file="$E2E_TMP/valgrind.log" "$E2E_PROGRAM" --help >"$E2E_TMP/help.out" 2>&1 ||
  e2e_fail "valgrind --tool=none tandemia --help failed: $(cat "$E2E_TMP/help.out")"
grep -q -- "--informe" "$E2E_TMP/help.out" || e2e_fail "--help under valgrind printed '$(cat "$E2E_TMP/help.out")'"

# Through the loader that the program names, a month's certificate.
loader=$(readelf -l "$E2E_PROGRAM" 2>/dev/null | sed -n 's/.*Requesting program interpreter: \(.*\)]$/\1/p')
loader=${loader:-/lib64/ld-linux-x86-64.so.2}
printf '\xef\xbb\xbffecha;hora;lista;archivo;t\xc3\xadtulo;artista;resultado;segundos;final\r\n01/03/2025;09:00:00;locuci\xc3\xb3n;/l/oferta.mp3;;;emitido;;\r\n01/03/2025;09:00:30;locuci\xc3\xb3n;/l/oferta.mp3;;;fin;30;completo\r\n' \
  >"$E2E_RUN/registro-2025-03.csv"
(cd "$E2E_RUN" && "$loader" "$E2E_PROGRAM" --informe 2025-03 >"$E2E_TMP/loader.out" 2>&1) ||
  e2e_fail "$loader tandemia --informe 2025-03 failed: $(cat "$E2E_TMP/loader.out")"
[ -s "$E2E_RUN/informe-2025-03.csv" ] || e2e_fail "the certificate made through the loader is missing: $(cat "$E2E_TMP/loader.out")"

e2e_fake_browser
e2e_start_x
cp "$E2E_SOURCE_DIR/resources/manual.html" "$E2E_RUN/manual.html"

# opened_environment: F1 (AYUDA) is pressed and the opener's environment printed.
opened_environment() {
  local before
  before=$(wc -l <"$E2E_OPENED")
  e2e_key "$main" F1
  e2e_wait_opened $((before + 1)) 5 || e2e_fail "F1 opened nothing within 5 s"
  cat "$E2E_OPENED.env"
}

# A table of starts: the variables the user set, then what the opener must
# see of each watched variable ("-" for not set).
watched=(OMP_NUM_THREADS LANGUAGE QT_SCALE_FACTOR TANDEMIA_SCALE_BEFORE_FIT)
for start in "none|- - - -" "OMP_NUM_THREADS=3 LANGUAGE=fr QT_SCALE_FACTOR=1|3 fr 1 -"; do
  IFS='|' read -r set expected <<<"$start"
  e2e_log "a start with: ${set:-nothing set}"
  unset "${watched[@]}"
  [ "$set" = none ] || export $set
  e2e_run_program
  unset "${watched[@]}"
  main=$(e2e_wait_window "Tandemia Reproductor multimedia" 20) || e2e_fail "the main window did not appear"
  name=$(cat "/proc/$E2E_PID/comm")
  [ "$name" = tandemia ] || e2e_fail "the system knows the player as '$name', not 'tandemia'"
  environment=$(opened_environment)
  read -r -a wanted <<<"$expected"
  for i in "${!watched[@]}"; do
    got=$(sed -n "s/^${watched[$i]}=//p" <<<"$environment")
    [ "${got:--}" = "${wanted[$i]}" ] ||
      e2e_fail "with ${set} the opener got ${watched[$i]}='${got}', expected '${wanted[$i]}'"
  done
  e2e_stop_program
done
e2e_log "the player runs as itself and hands the user's environment on"
exit 0
