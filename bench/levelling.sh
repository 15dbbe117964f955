#!/usr/bin/env bash
# Loudness levelling's cost while the player plays: 2,000 announcement rows
# whose files (10 s .mp3 files, each its own copy) are measured on the
# levelling's low-priority worker, while the tracks (two 3 s .wav tones of
# their own pitch, in turn) play with the hand-over. Two figures, each beside
# the same run without measuring (the same lists, every file already in
# niveles.dat, copied from the first run):
#   - the main window's longest time without answering (freeze_probe's
#     _NET_WM_PING round trips, as bench/freeze.sh takes them), over the
#     first 60 s of play;
#   - the silences between the tracks heard in that time, on a recording of
#     the sink's monitor (bench/gaps.py, by pitch).
# A bare Qt window is pinged beside the player as in freeze.sh. Also reported:
# how long the 2,000 files took to measure, and how many of them were done
# in the 60 s.
#
#   bash bench/levelling.sh TANDEMIA BARE_WINDOW FREEZE_PROBE
#
# Prints RESULT lines (bench_env.sh); raw outputs go to $LEVEL_OUT when set.
set -uo pipefail
source "$(dirname "$0")/bench_env.sh"
[ $# -eq 3 ] || {
  sed -n '2,/^set -uo/p' "$0" | sed '$d' >&2
  exit 2
}
tandemia=$(realpath "$1") bare=$(realpath "$2") probe=$(realpath "$3")
title="Tandemia Reproductor multimedia"
files=${LEVEL_FILES:-2000}
window=60
py=/usr/bin/python3

bench_init
out=${LEVEL_OUT:-$BENCH_TMP/out}
mkdir -p "$out"
bench_start_x || exit 1
bench_start_audio || exit 1

media=$BENCH_TMP/media
bash "$BENCH_SOURCE_DIR/tests/support/make_media.sh" "$media" 3 low 440 >/dev/null || exit 1
bash "$BENCH_SOURCE_DIR/tests/support/make_media.sh" "$media" 3 high 880 >/dev/null || exit 1
bash "$BENCH_SOURCE_DIR/tests/support/make_media.sh" "$media" 10 spot 660 >/dev/null || exit 1
mkdir -p "$media/spots"
for ((i = 1; i <= files; i++)); do cp "$media/spot.mp3" "$media/spots/$(printf 'spot%04d.mp3' "$i")"; done

bench_start_probe "$probe" "$title" "$out" "Longest time without answering while measuring" "<= 50 ms"

dir=$(bench_home player)
write_lists() {
  printf '1\r\n1\r\n1\r\n999\r\n1\r\n0\r\n' >"$1/config.ini"
  printf '\r\n%s\r\n\r\n%s\r\n' "$media/low.wav" "$media/high.wav" >"$1/lista_1.dat"
  : >"$1/lista_2.dat"
  local i
  for ((i = 1; i <= files; i++)); do printf '\r\n%s\r\n' "$media/spots/$(printf 'spot%04d.mp3' "$i")"; done >>"$1/lista_2.dat"
}
measured() { awk '$1 == "fin" { print $2 }' "$dir/run/niveles.dat" 2>/dev/null; }
measured_all() { [ "$(measured)" = "$((files + 2))" ]; }

# run NAME [CACHE]: plays for $window s with --reproducir, pinging and
# recording; with CACHE, niveles.dat is put in the start folder first. The
# player is left running; $player is its pid.
run() {
  local name=$1 before
  dir=$(bench_home player)
  write_lists "$dir/run"
  [ -n "${2:-}" ] && cp "$2" "$dir/run/niveles.dat"
  before=$(found "${title// /_}")
  audio_env_record "$BENCH_TMP/$name.wav" || return 1
  started=$(date +%s.%N)
  bench_run_in "$dir" "$tandemia" --reproducir </dev/null >"$out/$name.out.log" 2>"$out/$name.err.log" &
  player=$!
  BENCH_PIDS+=("$player")
  e2e_poll 150 found_more "${title// /_}" "$before" || {
    echo "bench: the main window of run $name was not found" >&2
    return 1
  }
  echo "mark $name" >&3
  sleep "$window"
  echo end >&3
  audio_env_stop_recording
  done_in_window=$(measured)
  e2e_poll 20 segment_printed "$name" || true
  "$py" "$BENCH_DIR/gaps.py" "$BENCH_TMP/$name.wav" -40 1000 --pitches 440,880 >"$out/$name.gaps" || return 1
}
segment_printed() { [ "$(grep -c "^segment $1 " "$out/probe.txt")" -ge 2 ]; }
freeze_of() { grep "^segment $1 $2 " "$out/probe.txt" | tail -n 1 | awk '{ print $4, $6, $7 }'; }
gaps_of() { awk '$1 == "gaps" { print $2, $3, $4 }' "$out/$1.gaps"; }

run measuring || exit 1
e2e_log "measured in the first ${window}s: ${done_in_window:-0} of $((files + 2))"
if e2e_poll 6000 measured_all; then
  # The cache is written as the queue runs dry: its time is the last file's.
  took=$(awk -v s="$started" -v e="$(date -r "$dir/run/niveles.dat" +%s.%N)" 'BEGIN { printf "%.0f", e - s }')
else
  took="over 600"
fi
cp "$dir/run/niveles.dat" "$BENCH_TMP/niveles.dat" 2>/dev/null
threads=$(ls "/proc/$player/task" 2>/dev/null | wc -l)
_e2e_end "$player"
within=${done_in_window:-0}
measured_all || cp /dev/null "$BENCH_TMP/niveles.dat"
run cached "$BENCH_TMP/niveles.dat" || exit 1
_e2e_end "$player"

read -r fmax fmed fanswers <<<"$(freeze_of measuring "${title// /_}")"
read -r bmax _ _ <<<"$(freeze_of measuring Referencia)"
read -r cmax cmed _ <<<"$(freeze_of cached "${title// /_}")"
read -r cbmax _ _ <<<"$(freeze_of cached Referencia)"
bench_result "Longest time without answering, measuring $files files while playing (max / median)" \
  "${fmax:-?} / ${fmed:-?} ms" \
  "same run, nothing to measure ${cmax:-?} / ${cmed:-?} ms; bare window ${bmax:-?} ms, and ${cbmax:-?} ms beside the run without measuring" \
  "<= 50 ms" "$(bench_verdict "${fmax:-999999}" "<=" 50)" "${fanswers:-0} answers in ${window} s"
read -r gn gmed gmax <<<"$(gaps_of measuring)"
read -r cn cmed2 cmax2 <<<"$(gaps_of cached)"
bench_result "Silence between tracks, measuring $files files while playing (median / max)" \
  "${gmed:-?} / ${gmax:-?} ms" "same run, nothing to measure ${cmed2:-?} / ${cmax2:-?} ms" \
  "max <= baseline max + 5 ms" "$(awk -v g="${gmax:-999999}" -v c="${cmax2:-0}" 'BEGIN { print g <= c + 5 ? "PASS" : "MISS" }')" \
  "${gn:-0} and ${cn:-0} hand-overs of 3 s .wav tracks in ${window} s"
bench_result "Measuring $files 10 s .mp3 files while playing" "$took s" "-" "reported" "-" \
  "$within done in the first ${window} s; $threads threads at the end"
