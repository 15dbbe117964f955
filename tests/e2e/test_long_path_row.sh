#!/usr/bin/env bash
# A track list whose first row is a path of 10 MB (a damaged lista_1.dat),
# then a local track. The long row fails at once with its own text, in one
# box, and the music goes on; each pass logs it once, its path cut to a
# readable head and tail, so that the log grows by a few short lines a pass,
# never by the path; the window answers throughout (its slowest answer is
# printed).
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"

media=$E2E_TMP/media
mkdir -p "$media"
e2e_tone "$media/t1.wav" 1 440 'Tono uno'
e2e_write_config "$E2E_RUN/config.ini" 999 1 0
{
  printf '\r\n/m/'
  head -c $((10 * 1024 * 1024)) /dev/zero | tr '\0' x
  printf '.wav\r\n'
  printf '\r\n%s\r\n' "$media/t1.wav"
} >"$E2E_RUN/lista_1.dat"
log_bytes() { cat "$E2E_RUN"/registro-*.csv 2>/dev/null | wc -c; }
passes() { cat "$E2E_RUN"/registro-*.csv 2>/dev/null | grep -c ';emitido;'; }

e2e_start_player --reproducir
e2e_watch_answers "$main"
sleep 30
e2e_watch_end
e2e_log "the window's slowest answer in 30 s: $E2E_SLOWEST_ANSWER ms"
e2e_screenshot after-30s >/dev/null

[ "$(passes)" -ge 5 ] || e2e_fail "the local track played $(passes) times in 30 s"
bytes=$(log_bytes)
e2e_log "the log after $(passes) passes: $bytes bytes"
# A pass: the long row's line and the track's two, each well under 1 KB.
[ "$bytes" -le $(($(passes) * 1500 + 2000)) ] || e2e_fail "the log grew by $bytes bytes in $(passes) passes"
failed=$(grep -c ';no se pudo abrir: La ruta del archivo es más larga de lo que admite el sistema (10485767 bytes' \
  "$E2E_RUN"/registro-*.csv)
[ "$failed" -ge "$(($(passes) - 1))" ] && [ "$failed" -le "$(($(passes) + 1))" ] ||
  e2e_fail "the long row was logged $failed times in $(passes) passes"
grep -q ';/m/xxxx[x]*…x*xxxx.wav;' "$E2E_RUN"/registro-*.csv || e2e_fail "the long row's path is not cut to a head and tail"
[ "$(e2e_windows "Tandemia" | wc -l)" -eq 1 ] || e2e_fail "not one box for the long row"
e2e_program_running || e2e_fail "the player ended"
exit 0
