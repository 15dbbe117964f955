#!/usr/bin/env bash
# Start-up: from launch to the main window mapped, the player against a bare
# Qt program that maps one frameless 500x450 window; RUNS of each, interleaved,
# after one warm-up of each. The same bare window with one line of text is
# measured beside them for the note: it shows what setting up the fonts
# costs, which any window with text pays.
#
#   bash bench/startup.sh TANDEMIA BARE_WINDOW MAP_WAIT [RUNS]
set -uo pipefail
source "$(dirname "$0")/bench_env.sh"
tandemia=$(realpath "$1") bare=$(realpath "$2") map_wait=$(realpath "$3") runs=${4:-10}
title="Tandemia Reproductor multimedia"

bench_init
bench_start_x || exit 1
bench_start_audio || exit 1

one() {  # KIND PROGRAM [ARGS...]: prints the milliseconds to the map, or nothing
  local dir
  dir=$(bench_home "$1")
  shift
  (bench_run_in "$dir" "$map_wait" 15000 "$title" "$@") 2>>"$BENCH_TMP/startup.err.log"
}

one tandemia "$tandemia" >/dev/null
one bare "$bare" >/dev/null
one label "$bare" --label >/dev/null
player=() baseline=() label=()
for ((i = 0; i < runs; i++)); do
  if ((i % 2)); then
    b=$(one bare "$bare"); p=$(one tandemia "$tandemia")
  else
    p=$(one tandemia "$tandemia"); b=$(one bare "$bare")
  fi
  l=$(one label "$bare" --label)
  [ -n "$p" ] && player+=("$p")
  [ -n "$b" ] && baseline+=("$b")
  [ -n "$l" ] && label+=("$l")
  e2e_log "start-up run $((i + 1)): player ${p:-none} ms, bare ${b:-none} ms, with a label ${l:-none} ms"
done
if [ ${#player[@]} -eq 0 ] || [ ${#baseline[@]} -eq 0 ]; then
  bench_result "Start-up to main window mapped" "none" "none" "ratio <= 1.6" "MISS" \
    "no window was mapped: $(tail -n 3 "$BENCH_TMP/startup.err.log" | tr '\n' ' ')"
  exit 0
fi
p=$(bench_median "${player[@]}")
b=$(bench_median "${baseline[@]}")
l=$(bench_median "${label[@]:-0}")
ratio=$(awk -v p="$p" -v b="$b" 'BEGIN { printf "%.2f", p / b }')
bench_result "Start-up to main window mapped (median of ${#player[@]})" "$p ms" "bare window $b ms" \
  "ratio <= 1.6" "$(bench_verdict "$ratio" "<=" 1.6)" "ratio $ratio; bare window with one label $l ms"
