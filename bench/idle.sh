#!/usr/bin/env bash
# Wake-ups while idle: the player started with a few rows in each list and
# left stopped (nothing playing, nothing moving) for SECONDS (default 60),
# after its start-up and the about window; its main thread's voluntary context
# switches (/proc/PID/task/PID/status) per second, each a wake-up from a wait.
# Baseline, at the same time on the same display: bench/bare_window, a bare
# Qt window. The note names the player's other threads that woke most.
# Goal: at most 1 a second.
#
#   bash bench/idle.sh TANDEMIA BARE_WINDOW [SECONDS]
set -uo pipefail
source "$(dirname "$0")/bench_env.sh"
tandemia=$(realpath "$1") bare=$(realpath "$2") seconds=${3:-60}
title="Tandemia Reproductor multimedia"

bench_init
bench_start_x || exit 1
bench_start_audio || exit 1
media="$BENCH_TMP/media"
bash "$BENCH_SOURCE_DIR/tests/support/make_media.sh" "$media" 2 tone 440 >/dev/null || exit 1

main_window() { xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1; }
has_window() { [ -n "$(main_window)" ]; }
bare_up() { [ -n "$(xdotool search --onlyvisible --name '^Referencia$' 2>/dev/null)" ]; }
# switches PID TID: the thread's voluntary context switches.
switches() { awk '/^voluntary_ctxt_switches:/ { print $2 }' "/proc/$1/task/$2/status" 2>/dev/null; }
# all_switches PID: "TID NAME SWITCHES" for each of its threads.
all_switches() {
  local task
  for task in /proc/"$1"/task/*; do
    echo "${task##*/} $(tr ' ' '_' <"$task/comm") $(awk '/^voluntary_ctxt_switches:/ { print $2 }' "$task/status")"
  done 2>/dev/null
}

dir=$(bench_home idle)
printf '1\r\n1\r\n1\r\n1\r\n1\r\n0\r\n' >"$dir/run/config.ini"
printf '\r\n%s\r\n\r\n%s\r\n\r\n%s\r\n' "$media/tone.wav" "$media/tone.mp3" "$media/tone.wma" >"$dir/run/lista_1.dat"
printf '\r\n%s\r\n' "$media/tone.mid" >"$dir/run/lista_2.dat"
bench_run_in "$dir" "$tandemia" </dev/null >"$dir/out.log" 2>"$dir/err.log" &
player=$!
BENCH_PIDS+=("$player")
bdir=$(bench_home bare)
bench_run_in "$bdir" "$bare" --title Referencia </dev/null >"$bdir/out.log" 2>"$bdir/err.log" &
reference=$!
BENCH_PIDS+=("$reference")
e2e_poll 150 has_window || { echo "bench: the main window did not appear" >&2; exit 1; }
e2e_poll 100 bare_up || { echo "bench: the bare window did not appear" >&2; exit 1; }
sleep 10  # start-up, the about window (7 s) and its hiding
p0=$(switches "$player" "$player") b0=$(switches "$reference" "$reference")
all_switches "$player" >"$BENCH_TMP/before.txt"
sleep "$seconds"
p1=$(switches "$player" "$player") b1=$(switches "$reference" "$reference")
all_switches "$player" >"$BENCH_TMP/after.txt"
_e2e_end "$player"
_e2e_end "$reference"
read -r pr br < <(awk -v a="$p0" -v b="$p1" -v c="$b0" -v d="$b1" -v s="$seconds" \
  'BEGIN { printf "%.2f %.2f\n", (b - a) / s, (d - c) / s }')
# The other threads that woke, most first.
others=$(join <(sort "$BENCH_TMP/before.txt") <(sort "$BENCH_TMP/after.txt") |
  awk -v main="$player" -v s="$seconds" '$1 != main && $5 > $3 { printf "%s %.2f\n", $2, ($5 - $3) / s }' |
  sort -k2 -g -r | head -n 4 | awk '{ printf "%s%s %s/s", (NR > 1 ? ", " : ""), $1, $2 }')
bench_result "Idle, stopped: main thread's wake-ups" "$pr /s" "bare window $br /s" "<= 1 /s" \
  "$(bench_verdict "$pr" "<=" 1)" "voluntary context switches over $seconds s; other threads: ${others:-none}"
