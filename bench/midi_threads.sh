#!/usr/bin/env bash
# The MIDI synthesiser's threads over 50 starts: the player plays 50 rows of
# 1 s .mid files (tracks and announcements in turn, N = 1, M = 1), and its
# thread count (/proc/PID/task) is read 0.5 s after the 1st start and after
# the 50th (a start is a line of the play log), and its largest over the run.
# Three ways of starting it:
#  - as a shop does, OMP_NUM_THREADS not set (each streaming thread of the
#    player leads its OpenMP teams alone, so libgomp's teams are one thread);
#  - the baseline without that limit: OMP_NUM_THREADS=15 (one per core,
#    which is what libgomp takes when nothing is set; a value the user sets
#    stands);
# Goal: after the 50th at most 2 more threads than after the 1st.
#
#   bash bench/midi_threads.sh TANDEMIA [STARTS]
set -uo pipefail
source "$(dirname "$0")/bench_env.sh"
tandemia=$(realpath "$1") starts=${2:-50}
title="Tandemia Reproductor multimedia"

bench_init
bench_start_x || exit 1
bench_start_audio || exit 1
media="$BENCH_TMP/media"
bash "$BENCH_SOURCE_DIR/tests/support/make_media.sh" "$media" 1 a 440 >/dev/null || exit 1
bash "$BENCH_SOURCE_DIR/tests/support/make_media.sh" "$media" 1 b 880 >/dev/null || exit 1

main_window() { xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1; }
has_window() { [ -n "$(main_window)" ]; }
threads() { ls "/proc/$1/task" 2>/dev/null | wc -l; }

# run NAME OMP_SETTING: prints "AFTER_FIRST AFTER_LAST MOST STARTS_SEEN SETTING_SEEN".
# OMP_SETTING "unset" leaves the variable out of the environment.
run() {
  local name=$1 omp=$2 dir player log i most=0 first= last= n
  dir=$(bench_home "$name")
  printf '1\r\n1\r\n1\r\n1\r\n1\r\n0\r\n' >"$dir/run/config.ini"
  : >"$dir/run/lista_1.dat"
  : >"$dir/run/lista_2.dat"
  for ((i = 0; i < starts; i += 2)); do
    printf '\r\n%s\r\n' "$media/a.mid" >>"$dir/run/lista_1.dat"
    printf '\r\n%s\r\n' "$media/b.mid" >>"$dir/run/lista_2.dat"
  done
  if [ "$omp" = unset ]; then
    (unset OMP_NUM_THREADS; bench_run_in "$dir" "$tandemia") </dev/null >"$dir/out.log" 2>"$dir/err.log" &
  else
    (export OMP_NUM_THREADS=$omp; bench_run_in "$dir" "$tandemia") </dev/null >"$dir/out.log" 2>"$dir/err.log" &
  fi
  player=$!
  BENCH_PIDS+=("$player")
  e2e_poll 150 has_window || { echo "bench: the main window did not appear" >&2; return 1; }
  # The player's own environment, as it was given.
  local seen
  seen=$(tr '\0' '\n' <"/proc/$player/environ" 2>/dev/null | sed -n 's/^OMP_NUM_THREADS=//p')
  sleep 7.5
  xdotool mousemove --window "$(main_window)" $(e2e_at main.SpeedButton4) click 1
  log() { ls "$dir"/run/registro-*.csv 2>/dev/null | head -n 1; }
  # Starts in the play log (each item also has an end line).
  played() { local f; f=$(log); [ -n "$f" ] && grep -c ';emitido;' "$f" || echo 0; }
  for ((i = 0; i < (starts * 2 + 20) * 10; i++)); do
    n=$(played)
    local count
    count=$(threads "$player")
    [ "${count:-0}" -gt "$most" ] && most=$count
    if [ -z "$first" ] && [ "$n" -ge 1 ]; then sleep 0.5; first=$(threads "$player"); fi
    if [ "$n" -ge "$starts" ]; then sleep 0.5; last=$(threads "$player"); break; fi
    sleep 0.1
  done
  cp -f "$(log)" "$BENCH_TMP/$name-registro.csv" 2>/dev/null
  _e2e_end "$player"
  echo "${first:-?} ${last:-?} $most $n ${seen:-none}"
}

read -r uf ul um un us < <(run unset unset)
read -r bf bl bm bn bs < <(run cores 15)
verdict=$(awk -v f="$uf" -v l="$ul" -v n="$un" -v s="$starts" 'BEGIN { print (f ~ /^[0-9]+$/ && l ~ /^[0-9]+$/ && n >= s && l <= f + 2) ? "PASS" : "MISS" }')
bench_result "Threads over $starts .mid starts (after the 1st, after the ${starts}th)" "$uf, $ul (largest $um)" \
  "OMP_NUM_THREADS=15: $bf, $bl (largest $bm)" "<= 1st + 2" "$verdict" \
  "started without OMP_NUM_THREADS (seen in the player: $us); $un and $bn starts logged; the baseline saw $bs"
