#!/usr/bin/env bash
# The silence between two items: the player plays three tracks and three
# announcements in turn (N = 1, M = 1) into a private null sink whose monitor
# is recorded; the gaps are measured on the recording (bench/gaps.py). The same
# six files played one after another by gst-play-1.0 into the same sink are
# measured the same way, beside it.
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

dir=$(bench_home gaps)
printf '1\r\n1\r\n1\r\n1\r\n1\r\n0\r\n' >"$dir/run/config.ini"
: >"$dir/run/lista_1.dat"
: >"$dir/run/lista_2.dat"
order=()
for format in wav mp3 wma; do
  printf '\r\n%s\r\n' "$media/track.$format" >>"$dir/run/lista_1.dat"
  printf '\r\n%s\r\n' "$media/spot.$format" >>"$dir/run/lista_2.dat"
  order+=("$media/track.$format" "$media/spot.$format")
done
bench_run_in "$dir" "$tandemia" </dev/null >"$dir/out.log" 2>"$dir/err.log" &
player=$!
BENCH_PIDS+=("$player")
bench_poll 150 has_window || { echo "bench: the main window did not appear" >&2; exit 1; }
sleep 7.5  # the about window hides after 7 s
audio_env_record "$BENCH_TMP/player.wav" || exit 1
xdotool mousemove --window "$(main_window)" $((88 + 68)) $((328 + 16)) click 1
# Six items of 1 or 2 s each, with at most about a second between them; the
# recording is cut after the sixth, before the list starts again.
sleep 14.5
audio_env_stop_recording
bench_end "$player"

audio_env_record "$BENCH_TMP/gst-play.wav" || exit 1
timeout 60 gst-play-1.0 --no-interactive "${order[@]}" </dev/null >"$BENCH_TMP/gst-play.log" 2>&1
sleep 0.5
audio_env_stop_recording

read -r _ pn pmed pmax pitems < <(/usr/bin/python3 "$BENCH_DIR/gaps.py" "$BENCH_TMP/player.wav")
read -r _ gn gmed gmax gitems < <(/usr/bin/python3 "$BENCH_DIR/gaps.py" "$BENCH_TMP/gst-play.wav")
note="player: $pitems items heard, $pn gaps; gst-play-1.0: $gitems items, $gn gaps"
verdict=REPORT
[ "${pitems:-0}" -ge 6 ] || { verdict=MISS; note="$note; expected 6 items from the player"; }
bench_result "Silence between two items (median / max)" "${pmed:-?} / ${pmax:-?} ms" \
  "gst-play-1.0 ${gmed:-?} / ${gmax:-?} ms" "reported, no goal" "$verdict" "$note"
