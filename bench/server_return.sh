#!/usr/bin/env bash
# How long the music takes to come back after the sound server does: the
# player plays three 30 s local tracks into a private null sink; COUNT times
# the PulseAudio server is killed and started again on its socket 3 s later
# (a restart), and COUNT times it is stopped for 8 s with SIGSTOP and let go
# on (a hang). After each return the sink's monitor is recorded for 15 s and
# the time to the first sound is measured on the recording (bench/onset.py's
# way: the first 50 ms window above -50 dBFS); "none" when nothing was heard
# in those 15 s. Goal: at most 5 s, every time.
#
#   bash bench/server_return.sh TANDEMIA [COUNT]
#
# Prints one RESULT line per kind of fault, with every figure in the note.
set -uo pipefail
source "$(dirname "$0")/bench_env.sh"
tandemia=$(realpath "$1")
count=${2:-10}
title="Tandemia Reproductor multimedia"
py=/usr/bin/python3

bench_init
bench_start_x || exit 1
bench_start_audio || exit 1
# Once the server has gone, no sound card of the machine takes over.
: >"$BENCH_TMP/asound.conf"
export ALSA_CONFIG_PATH="$BENCH_TMP/asound.conf"

dir=$(bench_home server-return)
for n in 1 2 3; do
  sox -q -n -r 44100 -c 2 -b 16 "$dir/run/t$n.wav" synth 30 sine $((330 + 110 * n)) vol 0.5
done
printf '1\r\n1\r\n1\r\n99\r\n1\r\n0\r\n' >"$dir/run/config.ini"
# The lists as the player saves them: a row per path, with an empty caption.
for n in 1 2 3; do printf '\r\n%s\r\n' "$dir/run/t$n.wav"; done >"$dir/run/lista_1.dat"
printf '\r\n%s\r\n' "$dir/run/t1.wav" >"$dir/run/lista_2.dat"

bench_run_in "$dir" "$tandemia" --reproducir </dev/null >"$BENCH_TMP/program.log" 2>&1 &
pid=$!
BENCH_PIDS+=("$pid")
sleep 5

# first_sound: records 15 s from now and prints the seconds to the first
# sound, or "none".
first_sound() {
  local rec=$BENCH_TMP/rec.wav
  rm -f "$rec"
  audio_env_record "$rec" || { echo none; return; }
  local i
  for i in $(seq 1 15); do
    sleep 1
    # A box the player shows meanwhile is answered as a hurried user does.
    for box in $(xdotool search --onlyvisible --name '^Tandemia$' 2>/dev/null); do
      xdotool key --window "$box" Return 2>/dev/null
    done
  done
  audio_env_stop_recording
  local first
  first=$("$py" "$BENCH_SOURCE_DIR/tests/e2e/level_segments.py" "$rec" t1=440 t2=550 t3=660 | head -n 1)
  if [ -z "$first" ]; then echo none; else echo "$first" | awk '{ printf "%.1f\n", $2 }'; fi
}

restarts=()
hangs=()
for ((i = 0; i < count; i++)); do
  audio_env_restart 3 || { e2e_log "the server did not start again"; break; }
  restarts+=("$(first_sound)")
  server=$(cat "$AUDIO_ENV_DIR/server.pid")
  kill -STOP "$server"
  sleep 8
  kill -CONT "$server"
  hangs+=("$(first_sound)")
  e2e_log "round $((i + 1)): restart ${restarts[-1]} s, hang ${hangs[-1]} s"
done

report() {
  local name=$1
  shift
  local values=("$@") numbers=() worst=0 v
  for v in "${values[@]}"; do
    if [ "$v" = none ]; then worst=none; else numbers+=("$v"); fi
  done
  if [ "$worst" != none ] && [ ${#numbers[@]} -gt 0 ]; then
    worst=$(printf '%s\n' "${numbers[@]}" | sort -g | tail -n 1)
  fi
  local verdict=MISS
  [ "$worst" != none ] && [ ${#numbers[@]} -gt 0 ] && verdict=$(bench_verdict "$worst" "<=" 5)
  bench_result "Music after the sound server's $name (worst of ${#values[@]})" "$worst s" "-" "<= 5 s" \
    "$verdict" "each: ${values[*]}"
}
report restart "${restarts[@]}"
report hang "${hangs[@]}"
