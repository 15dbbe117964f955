#!/usr/bin/env bash
# The player started on two full lists (65,535 rows each, loaded from the
# state files, none of their files there), stopped:
#  - the longest time its main window goes without answering from its map
#    until 6 s later, while both lists load and every row's file is looked at
#    (freeze_probe), beside a bare Qt window pinged at the same time;
#  - its resident memory 8 s after the start, beside the player started on
#    empty lists, and the cost of a row from the two.
#
#   bash bench/full_lists.sh TANDEMIA BARE_WINDOW FREEZE_PROBE
set -uo pipefail
source "$(dirname "$0")/bench_env.sh"
[ $# -eq 3 ] || {
  sed -n '2,/^set -uo/p' "$0" | sed '$d' >&2
  exit 2
}
tandemia=$(realpath "$1") bare=$(realpath "$2") probe=$(realpath "$3")
title="Tandemia Reproductor multimedia"
goal=25 rows=65535

bench_init
out=${FREEZE_OUT:-$BENCH_TMP/out}
mkdir -p "$out"
bench_start_x || exit 1
bench_start_audio || exit 1
bench_start_probe "$probe" "$title" "$out" "Longest time without answering, full lists" "<= $goal ms"

# start NAME ROWS: the player on lists of ROWS rows each; prints its VmRSS in
# kB 8 s after its start, and ends it. The probe's segment NAME runs from just
# before the launch to 6 s after it.
start() {
  local dir player before
  dir=$(bench_home "$1")
  printf '1\r\n1\r\n1\r\n1\r\n1\r\n0\r\n' >"$dir/run/config.ini"
  if [ "$2" -gt 0 ]; then
    bench_full_list "$dir/run/lista_1.dat" Temas "$2"
    bench_full_list "$dir/run/lista_2.dat" Locuciones "$2"
  fi
  before=$(found "${title// /_}")
  echo "mark $1" >&3
  bench_run_in "$dir" "$tandemia" </dev/null >"$out/$1.out.log" 2>"$out/$1.err.log" &
  player=$!
  BENCH_PIDS+=("$player")
  e2e_poll 150 found_more "${title// /_}" "$before" || echo "bench: the main window of $1 was not found" >&2
  sleep 6
  echo end >&3
  sleep 2
  bench_rss_kb "$player"
  _e2e_end "$player"
}
# A first start of each fills the private home's caches (GStreamer's registry).
start warm-up 0 >/dev/null
empty=$(start empty 0)
full=$(start full "$rows")
echo quit >&3
sleep 0.5

line=$(grep "^segment full ${title// /_} " "$out/probe.txt" | tail -n 1)
bare_line=$(grep "^segment full Referencia " "$out/probe.txt" | tail -n 1)
read -r _ _ _ max p99 median answers <<<"$line"
read -r _ _ _ bmax bp99 _ <<<"$bare_line"
if [ -z "${max:-}" ] || [ "${answers:-0}" -eq 0 ]; then
  bench_result "Longest time without answering, full lists" "failed" "-" "<= $goal ms" "MISS" "no answers; see $out/probe.txt"
else
  bench_result "Longest time without answering, 2 x $rows rows loading" "$max ms" "bare window $bmax ms (p99 $bp99)" \
    "<= $goal ms" "$(bench_verdict "$max" "<=" "$goal")" "p99 $p99, median $median ms, $answers answers, map to 6 s after it"
fi
read -r mf me per < <(awk -v f="${full:-0}" -v e="${empty:-0}" -v r="$rows" \
  'BEGIN { printf "%.1f %.1f %.0f\n", f / 1024, e / 1024, (f - e) * 1024 / (2 * r) }')
bench_result "Resident memory, 2 x $rows rows, stopped" "$mf MB" "empty lists $me MB" "<= 85 MB" \
  "$(bench_verdict "$mf" "<=" 85)" "$per bytes a row"
