#!/usr/bin/env bash
# The silence between two items: the player plays three tracks and three
# announcements in turn (N = 1, M = 1) into a private null sink whose monitor
# is recorded; the gaps are measured on the recording (bench/gaps.py). The same
# six files played one after another by gst-play-1.0 into the same sink are
# measured the same way, beside it.
#
# Two lists: files of whole seconds (.wav, .mp3, .wma), which end just after
# a tick of the one-second scheduler and so show the longest wait, and files
# of fractional lengths (.wav, .mp3 made by sox), which end anywhere between
# two ticks as real tracks do.
#
#   bash bench/silence.sh TANDEMIA
set -uo pipefail
source "$(dirname "$0")/bench_env.sh"
tandemia=$(realpath "$1")
title="Tandemia Reproductor multimedia"

bench_init
bench_start_x || exit 1
bench_start_audio || exit 1
media="$BENCH_TMP/media"
bash "$BENCH_SOURCE_DIR/tests/support/make_media.sh" "$media" 2 track 440 || exit 1
bash "$BENCH_SOURCE_DIR/tests/support/make_media.sh" "$media" 1 spot 880 || exit 1

main_window() { xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1; }
has_window() { [ -n "$(main_window)" ]; }

# Fractional lengths: tracks of 2.3, 2.7 and 1.9 s, spots of 1.2, 1.45 and 1.7 s.
frac=()
for item in track1:2.3:wav:440 spot1:1.2:wav:880 track2:2.7:mp3:440 spot2:1.45:mp3:880 \
            track3:1.9:wav:440 spot3:1.7:mp3:880; do
  IFS=: read -r stem length format pitch <<<"$item"
  sox -V1 -q -n -r 44100 -c 2 "$media/$stem.$format" synth "$length" sine "$pitch" vol 0.5 || exit 1
  frac+=("$media/$stem.$format")
done
whole=("$media/track.wav" "$media/spot.wav" "$media/track.mp3" "$media/spot.mp3"
       "$media/track.wma" "$media/spot.wma")

# measure NAME ITEMS...: the player on the six items (tracks and spots in
# turn), then gst-play-1.0 on them; prints "PLAYER_GAPS_LINE|GST_GAPS_LINE".
measure() {
  local name=$1 dir i
  shift
  dir=$(bench_home "$name")
  printf '1\r\n1\r\n1\r\n1\r\n1\r\n0\r\n' >"$dir/run/config.ini"
  : >"$dir/run/lista_1.dat"
  : >"$dir/run/lista_2.dat"
  for ((i = 0; i < $#; i += 2)); do
    local track=$((i + 1)) spot=$((i + 2))
    printf '\r\n%s\r\n' "${!track}" >>"$dir/run/lista_1.dat"
    printf '\r\n%s\r\n' "${!spot}" >>"$dir/run/lista_2.dat"
  done
  bench_run_in "$dir" "$tandemia" </dev/null >"$dir/out.log" 2>"$dir/err.log" &
  local player=$!
  BENCH_PIDS+=("$player")
  bench_poll 150 has_window || { echo "bench: the main window did not appear" >&2; return 1; }
  sleep 7.5  # the about window hides after 7 s
  audio_env_record "$BENCH_TMP/$name-player.wav" || return 1
  xdotool mousemove --window "$(main_window)" $(e2e_at main.SpeedButton4) click 1
  # Six items of 1 to 2.7 s, with at most about a second between them; the
  # recording is cut after the sixth, before the list starts again.
  sleep 14.5
  audio_env_stop_recording
  bench_end "$player"
  audio_env_record "$BENCH_TMP/$name-gst-play.wav" || return 1
  timeout 60 gst-play-1.0 --no-interactive "$@" </dev/null >"$BENCH_TMP/gst-play.log" 2>&1
  sleep 0.5
  audio_env_stop_recording
  echo "$(/usr/bin/python3 "$BENCH_DIR/gaps.py" "$BENCH_TMP/$name-player.wav")|$(/usr/bin/python3 "$BENCH_DIR/gaps.py" "$BENCH_TMP/$name-gst-play.wav")"
}

report() {  # LABEL "PLAYER_GAPS_LINE|GST_GAPS_LINE"
  local label=$1 pn pmed pmax pitems gn gmed gmax gitems
  read -r _ pn pmed pmax pitems <<<"${2%%|*}"
  read -r _ gn gmed gmax gitems <<<"${2#*|}"
  local note="player: ${pitems:-0} items heard, ${pn:-0} gaps; gst-play-1.0: ${gitems:-0} items, ${gn:-0} gaps"
  local verdict=REPORT
  [ "${pitems:-0}" -ge 6 ] || { verdict=MISS; note="$note; expected 6 items from the player"; }
  bench_result "Silence between two items, $label (median / max)" "${pmed:-?} / ${pmax:-?} ms" \
    "gst-play-1.0 ${gmed:-?} / ${gmax:-?} ms" "reported, no goal" "$verdict" "$note"
}

report "whole-second files" "$(measure whole "${whole[@]}")"
report "fractional lengths" "$(measure frac "${frac[@]}")"
