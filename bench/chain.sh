#!/usr/bin/env bash
# The head office's commands over a chain: a central folder of 500 shops'
# logs of one month, 7,000 lines each (bench/chain_gen.py), read by
# `tandemia --informe 2025-03 --cadena` (its wall time and peak memory, from
# /usr/bin/time -v), and `tandemia --estado` over the same 500 shops. The
# median of 3 runs each, after a first run that warms the page cache.
#
#   bash bench/chain.sh TANDEMIA [SHOPS LINES]
#
# Prints RESULT lines (bench_env.sh).
set -uo pipefail
source "$(dirname "$0")/bench_env.sh"
[ $# -ge 1 ] || {
  sed -n '2,/^set -uo/p' "$0" | sed '$d' >&2
  exit 2
}
tandemia=$(realpath "$1")
shops=${2:-500} lines=${3:-7000}
bench_init
central=$BENCH_TMP/cadena
/usr/bin/python3 "$BENCH_SOURCE_DIR/bench/chain_gen.py" "$central" "$shops" "$lines" || exit 1
bench_log "$shops shops of $lines lines: $(du -sh "$central" | cut -f1)"

# timed COMMAND...: "SECONDS KB" of one run, from /usr/bin/time -v.
timed() {
  (cd "$BENCH_TMP" && /usr/bin/time -v "$@" >"$BENCH_TMP/out.txt" 2>"$BENCH_TMP/time.txt")
  awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i] }
              /Maximum resident set size/ { kb = $2 } END { printf "%.2f %d\n", s, kb }' "$BENCH_TMP/time.txt"
}

report_s=() report_mb=() status_s=()
timed "$tandemia" --informe 2025-03 --cadena "$central" >/dev/null
for run in 1 2 3; do
  read -r s kb < <(timed "$tandemia" --informe 2025-03 --cadena "$central")
  report_s+=("$s")
  report_mb+=("$(awk -v kb="$kb" 'BEGIN { printf "%.0f", kb / 1024 }')")
  read -r s kb < <(timed "$tandemia" --estado "$central")
  status_s+=("$s")
done
bench_log "certificate: ${report_s[*]} s, ${report_mb[*]} MB; status: ${status_s[*]} s; $(wc -c <"$BENCH_TMP/informe-cadena-2025-03.pdf") bytes of PDF"
s=$(bench_median "${report_s[@]}") mb=$(bench_median "${report_mb[@]}") st=$(bench_median "${status_s[@]}")
bench_result "Chain certificate, time" "$s s" "-" "<= 10 s" "$(bench_verdict "$s" "<=" 10)" "$shops shops x $lines lines"
bench_result "Chain certificate, peak memory" "$mb MB" "-" "<= 200 MB" "$(bench_verdict "$mb" "<=" 200)" "maximum resident set size"
bench_result "Chain status" "$st s" "-" "<= 1 s" "$(bench_verdict "$st" "<=" 1)" "$shops shops"
