#!/usr/bin/env bash
# The engine's waits shortened for a test run: TANDEMIA_TEST_DURATIONS is
# read only beside the --test-durations switch, the switch is never taken for
# one of the start's options, the usage does not name it, and a text that
# cannot be read ends the start with status 2, saying why. No display: --help
# and the certificate answer without one.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"

printf '\xef\xbb\xbffecha;hora;lista;archivo;t\xc3\xadtulo;artista;resultado;segundos;final\r\n01/03/2025;09:00:00;locuci\xc3\xb3n;/l/oferta.mp3;;;emitido;;\r\n' \
  >"$E2E_RUN/registro-2025-03.csv"

# VARIABLE ('-' for none) | ARGUMENTS | STATUS | what stderr holds ('' for nothing)
cases=(
  "stal=1|--help|0|"
  "-|--test-durations --help|0|"
  "stall=100 retry=200|--test-durations --help|0|"
  "stal=1|--test-durations --help|2|TANDEMIA_TEST_DURATIONS: duración desconocida \"stal\""
  "stall=0|--help --test-durations|2|\"0\" no es un número de milisegundos para stall"
  "stall=100|--test-durations --informe 2025-03|0|"
  "-|--informe 2025-03 --test-durations|0|"
)
for row in "${cases[@]}"; do
  IFS='|' read -r variable arguments status said <<<"$row"
  rm -f "$E2E_RUN"/informe-*
  got=0
  # shellcheck disable=SC2086  # the arguments are words
  if [ "$variable" = - ]; then
    (cd "$E2E_RUN" && env -u TANDEMIA_TEST_DURATIONS "$E2E_PROGRAM" $arguments >"$E2E_TMP/out" 2>"$E2E_TMP/err") || got=$?
  else
    (cd "$E2E_RUN" && TANDEMIA_TEST_DURATIONS=$variable "$E2E_PROGRAM" $arguments >"$E2E_TMP/out" 2>"$E2E_TMP/err") || got=$?
  fi
  case_name="TANDEMIA_TEST_DURATIONS=$variable tandemia $arguments"
  [ "$got" -eq "$status" ] || e2e_fail "$case_name ended with status $got, not $status: $(cat "$E2E_TMP/err")"
  if [ -n "$said" ]; then
    grep -q -F -- "$said" "$E2E_TMP/err" || e2e_fail "$case_name said '$(cat "$E2E_TMP/err")', not '$said'"
  fi
  ! grep -q -F -- "--test-durations" "$E2E_TMP/out" || e2e_fail "$case_name: the usage names the test switch"
  ! grep -q -i "desconocida: --test" "$E2E_TMP/err" || e2e_fail "$case_name took the switch for an unknown option"
  case "$arguments" in
    *--informe*) [ -s "$E2E_RUN/informe-2025-03.csv" ] || e2e_fail "$case_name made no certificate: $(cat "$E2E_TMP/err")" ;;
  esac
  e2e_log "$case_name: status $got"
done
exit 0
