#!/usr/bin/env bash
# A jump and a start, heard:
#  - the silence of a jump: the player plays a 440 Hz track, and a double-click
#    on another row of the track list (xdotool, the rows of
#    tests/e2e/layout.sh) jumps to it; the tracks are 440 and 660 Hz in turn,
#    so each jump changes the tone, and the silence between the old and the
#    new tone is measured on the recording of the sink's monitor
#    (bench/gaps.py), 8 jumps 2.5 s apart. Baseline: bench/gapless_floor
#    --jump-every, a bare playbin that leaves its file for the next by READY,
#    uri and PLAYING, on the same files, in the same run.
#  - the time from a click on REPRODUCIR to sound: the sink's monitor is read
#    live (bench/onset.py) and the first loud window after the click is
#    stamped; 5 starts (PARAR between them). Baseline: the floor launched on
#    the same file, from its launch to sound, the same way.
# Goal: a jump's silence at most 150 ms; the start is reported.
#
#   bash bench/jump.sh TANDEMIA GAPLESS_FLOOR
set -uo pipefail
source "$(dirname "$0")/bench_env.sh"
tandemia=$(realpath "$1")
floor=$(realpath "${2:-$(dirname "$1")/bench/gapless_floor}")
title="Tandemia Reproductor multimedia"
py=/usr/bin/python3
jumps=8 starts=5

bench_init
bench_start_x || exit 1
bench_start_audio || exit 1
media="$BENCH_TMP/media"
mkdir -p "$media"
main_window() { xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1; }
has_window() { [ -n "$(main_window)" ]; }

# Four 40 s tracks, 440 and 660 Hz in turn, .mp3, .wav, .wma, .mp3.
names=(t0.mp3 t1.wav t2.wma t3.mp3)
for ((i = 0; i < 4; i++)); do
  out=$media/${names[$i]} wav=$media/t$i.source.wav
  sox -V1 -q -n -r 44100 -c 2 -b 16 "$wav" synth 40 sine $((i % 2 ? 660 : 440)) vol 0.5 || exit 1
  case "$out" in
    *.mp3) gst-launch-1.0 -q filesrc location="$wav" ! wavparse ! audioconvert ! \
             lamemp3enc target=bitrate bitrate=128 cbr=true ! filesink location="$out" >/dev/null ;;
    *.wma) gst-launch-1.0 -q filesrc location="$wav" ! wavparse ! audioconvert ! avenc_wmav2 ! asfmux ! \
             filesink location="$out" >/dev/null ;;
    *) cp "$wav" "$out" ;;
  esac || exit 1
  rm -f "$wav"
done
sox -V1 -q -n -r 44100 -c 2 -b 16 "$media/spot.wav" synth 1 sine 880 vol 0.5 || exit 1

# The live reader of the monitor: "sound SECONDS" lines in $BENCH_TMP/onset.log.
onsets() { grep -c '^sound' "$BENCH_TMP/onset.log" 2>/dev/null || echo 0; }
sound_after() { awk -v t="$1" '$1 == "sound" && $2 > t { print $2; exit }' "$BENCH_TMP/onset.log"; }
has_sound_after() { [ -n "$(sound_after "$1")" ]; }
reader_ready() { grep -q '^ready' "$BENCH_TMP/onset.log" 2>/dev/null; }
parec -d "$AUDIO_ENV_SINK.monitor" --raw --format=s16le --rate=44100 --channels=2 --latency-msec=5 \
  2>"$BENCH_TMP/parec-live.log" | "$py" "$BENCH_DIR/onset.py" -40 300 >"$BENCH_TMP/onset.log" &
reader=$!
BENCH_PIDS+=("$reader")
e2e_poll 50 reader_ready || { echo "bench: the live reader of the monitor did not start" >&2; exit 1; }
now() { date +%s.%N; }
ms_between() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.0f", (b - a) * 1000 }'; }

# --- the player ---
dir=$(bench_home player)
printf '1\r\n1\r\n1\r\n50\r\n1\r\n0\r\n' >"$dir/run/config.ini"  # a break every 50 tracks
: >"$dir/run/lista_1.dat"
for name in "${names[@]}"; do printf '\r\n%s\r\n' "$media/$name" >>"$dir/run/lista_1.dat"; done
printf '\r\n%s\r\n' "$media/spot.wav" >"$dir/run/lista_2.dat"
bench_run_in "$dir" "$tandemia" </dev/null >"$dir/out.log" 2>"$dir/err.log" &
player=$!
BENCH_PIDS+=("$player")
e2e_poll 150 has_window || { echo "bench: the main window did not appear" >&2; exit 1; }
sleep 7.5  # the about window hides after 7 s
wid=$(main_window)
audio_env_record "$BENCH_TMP/player.wav" || exit 1
player_starts=()
for ((round = 0; round < starts; round++)); do
  t=$(now)
  xdotool mousemove --window "$wid" $(e2e_at main.SpeedButton4) click 1
  if e2e_poll 50 has_sound_after "$t"; then
    player_starts+=("$(ms_between "$t" "$(sound_after "$t")")")
  else
    echo "bench: no sound within 5 s of REPRODUCIR (start $round)" >&2
  fi
  if [ "$round" = 0 ]; then
    # The jumps: rows 1, 2, 3, 0, ... while the first row plays.
    sleep 2
    for ((j = 1; j <= jumps; j++)); do
      xdotool mousemove --window "$wid" $(e2e_row_at main.ListView1 $((j % 4)) 30) click --repeat 2 --delay 80 1
      sleep 2.5
    done
  else
    sleep 1.5
  fi
  xdotool mousemove --window "$wid" $(e2e_at main.SpeedButton6) click 1  # PARAR
  sleep 1.5
done
audio_env_stop_recording
_e2e_end "$player"

# --- the floor ---
floor_starts=()
for ((round = 0; round < starts; round++)); do
  t=$(now)
  timeout 20 "$floor" "$media/t0.mp3" </dev/null >/dev/null 2>"$BENCH_TMP/floor-start.log" &
  fpid=$!
  BENCH_PIDS+=("$fpid")
  e2e_poll 50 has_sound_after "$t" && floor_starts+=("$(ms_between "$t" "$(sound_after "$t")")")
  sleep 1
  _e2e_end "$fpid"
  sleep 1
done
rows=()
for ((j = 0; j <= jumps; j++)); do rows+=("$media/${names[$((j % 4))]}"); done
audio_env_record "$BENCH_TMP/floor.wav" || exit 1
timeout 60 "$floor" --jump-every 2500 "${rows[@]}" </dev/null >"$BENCH_TMP/floor-jump.log" 2>&1
audio_env_stop_recording
[ -z "${BENCH_KEEP:-}" ] || cp -f "$BENCH_TMP/player.wav" "$BENCH_TMP/floor.wav" "$BENCH_TMP/onset.log" "$BENCH_KEEP/"

# The jumps are the first $jumps changes of tone of each recording.
read -r pn pmed pmax _ < <("$py" "$BENCH_DIR/gaps.py" "$BENCH_TMP/player.wav" -40 $((jumps + 1)) --pitches 440,660 | awk '$1 == "gaps" { print $2, $3, $4, $5 }')
read -r fn fmed fmax _ < <("$py" "$BENCH_DIR/gaps.py" "$BENCH_TMP/floor.wav" -40 $((jumps + 1)) --pitches 440,660 | awk '$1 == "gaps" { print $2, $3, $4, $5 }')
verdict=$(awk -v m="${pmax:-999999}" -v n="${pn:-0}" -v j="$jumps" 'BEGIN { print (n == j && m <= 150) ? "PASS" : "MISS" }')
bench_result "Silence of a jump (double-click on a row; median / max)" "${pmed:-?} / ${pmax:-?} ms" \
  "bare playbin, READY-uri-PLAYING ${fmed:-?} / ${fmax:-?} ms" "<= 150 ms" "$verdict" \
  "${pn:-0} of $jumps jumps heard (floor ${fn:-0}); .mp3, .wav, .wma, .mp3 rows in turn"
if [ "${#player_starts[@]}" -gt 0 ]; then
  bench_result "REPRODUCIR to sound (median / max)" \
    "$(bench_median "${player_starts[@]}") / $(printf '%s\n' "${player_starts[@]}" | sort -n | tail -n 1) ms" \
    "bare playbin from its launch $(bench_median "${floor_starts[@]:-0}") ms" "reported" "-" \
    "${#player_starts[@]} starts: ${player_starts[*]} ms; read live from the monitor (up to ~15 ms late)"
else
  bench_result "REPRODUCIR to sound" "failed" "-" "reported" "MISS" "no sound after REPRODUCIR"
fi
