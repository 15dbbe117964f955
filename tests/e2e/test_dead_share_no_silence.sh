#!/usr/bin/env bash
# Fifty tracks on a network share whose every file hangs at its first read
# (tests/support/hang_fs.sh), and one short track on the local disc. Once the
# share has been found not answering, its files are passed over one after
# another without a second of silence each: the local track comes round again
# as soon as it has ended, pass after pass, where each of the share's files
# once cost a tick of the timer (fifty seconds a pass).
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"

served=$E2E_TMP/served
local_media=$E2E_TMP/local
mkdir -p "$served" "$local_media"
e2e_tone "$served/p01.wav" 1 440 'Tono compartido'
names=()
for ((i = 1; i <= 50; i++)); do
  name=$(printf 'p%02d.wav' "$i")
  [ "$i" -gt 1 ] && cp "$served/p01.wav" "$served/$name"
  names+=("$name")
done
e2e_tone "$local_media/local.wav" 2 660 'Tono local'
share=$E2E_TMP/recurso
e2e_start_share "$served" "$share"
for name in "${names[@]}"; do
  e2e_share ctl block-read "$name" || e2e_fail "the share did not take block-read $name"
done
here=$local_media/local.wav

e2e_write_config "$E2E_RUN/config.ini" 999 1 0   # no break; list order
e2e_write_list "$E2E_RUN/lista_1.dat" "$here" "${names[@]/#/$share/}"
e2e_start_player
sleep 2
e2e_click_on "$main" main.SpeedButton4   # REPRODUCIR
started=$SECONDS
# The share's box is answered as a user would; the programme goes on meanwhile.
while [ $((SECONDS - started)) -lt 30 ]; do
  box=$(e2e_windows "Tandemia" | head -n 1)
  [ -n "$box" ] && e2e_key "$box" Return
  sleep 0.5
done
e2e_click_on "$main" main.SpeedButton6   # PARAR

log=$(ls "$E2E_RUN"/registro-*.csv 2>/dev/null | head -n 1)
[ -n "$log" ] || e2e_fail "no log was written"
# The seconds of the day at which the local track started, one a line.
starts=$(grep -F -- "tema;$here;Tono local;Prueba;emitido" "$log" |
  awk -F';' '{split($2, t, ":"); print t[1] * 3600 + t[2] * 60 + t[3]}')
count=$(echo "$starts" | grep -c .)
e2e_log "the local track started $count times in 30 s: $(echo $starts)"
# The first pass waits for the first file's read (5 s); after that each
# pass is the local track's 2 s and nothing more worth counting.
[ "$count" -ge 5 ] || e2e_fail "the local track started only $count times in 30 s"
gaps=$(echo "$starts" | awk 'NR > 2 {print $1 - previous} {previous = $1}')
e2e_log "seconds between two starts of the local track after the first pass: $(echo $gaps)"
for gap in $gaps; do
  [ "$gap" -le 4 ] || e2e_fail "$gap s between two starts of a 2 s local track around the dead share's 50 files"
done
# The share answers again before the close, so that the reads left in it end.
e2e_share ctl revive || e2e_fail "the share did not revive"
box=$(e2e_windows "Tandemia" | head -n 1)
[ -n "$box" ] && e2e_key "$box" Return
e2e_close_main "$main"
exit 0
