#!/usr/bin/env bash
# MIDI files:
#  - the window's longest freeze at a .mid start against an .mp3 start: the
#    main window with the program's own device plays 1 s .mp3 and .mid files
#    in turn (bench_start_freeze, which times how late the main thread's
#    event loop runs a call posted every millisecond);
#  - the player's resident memory while a .mid plays, against the player
#    while an .mp3 plays, and gst-play-1.0 playing the same .mid with the
#    system's default sound font.
#
#   bash bench/midi.sh TANDEMIA BENCH_START_FREEZE [ROUNDS]
set -uo pipefail
source "$(dirname "$0")/bench_env.sh"
tandemia=$(realpath "$1") freeze=$(realpath "$2") rounds=${3:-15}
title="Tandemia Reproductor multimedia"

bench_init
bench_start_x || exit 1
bench_start_audio || exit 1
media="$BENCH_TMP/media"
bash "$BENCH_SOURCE_DIR/tests/support/make_media.sh" "$media" 1 one 440 || exit 1
bash "$BENCH_SOURCE_DIR/tests/support/make_media.sh" "$media" 30 long 440 || exit 1

main_window() { xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1; }
has_window() { [ -n "$(main_window)" ]; }
sink_inputs() { pactl list short sink-inputs 2>/dev/null | wc -l; }
inputs_at_least() { [ "$(sink_inputs)" -ge "$1" ]; }

# --- the freeze at a start ---
dir=$(bench_home freeze)
line=$(bench_run_in "$dir" "$freeze" "$media/one.mp3" "$media/one.mid" "$rounds" 2>"$BENCH_TMP/freeze.err.log")
read -r _ _ mp3_median mp3_max mp3_n < <(grep '^freeze mp3' <<<"$line")
read -r _ _ mid_median mid_max mid_n < <(grep '^freeze mid' <<<"$line")
read -r _ _ other < <(grep '^freeze other' <<<"$line")
if [ -n "${mid_median:-}" ] && [ -n "${mp3_median:-}" ]; then
  verdict=$(awk -v d="$mid_median" -v b="$mp3_median" 'BEGIN { print (d <= b + 50) ? "PASS" : "MISS" }')
  bench_result ".mid start, the window's longest freeze (median / max)" "$mid_median / $mid_max ms" \
    ".mp3 start $mp3_median / $mp3_max ms" "median <= .mp3 + 50 ms" "$verdict" \
    "$mid_n .mid and $mp3_n .mp3 starts of 1 s files in turn; longest freeze between starts $other ms"
else
  bench_result ".mid start, the window's longest freeze" "failed" "-" "median <= .mp3 + 50 ms" "MISS" \
    "$(tail -n 2 "$BENCH_TMP/freeze.err.log" | tr '\n' ' ')"
fi

# --- memory while a file plays ---
# rss_playing NAME FILE: the player's largest VmRSS over 5 s of FILE playing.
rss_playing() {
  local dir player most=0 i rss
  dir=$(bench_home "$1")
  printf '1\r\n1\r\n1\r\n1\r\n1\r\n0\r\n' >"$dir/run/config.ini"
  printf '\r\n%s\r\n' "$2" >"$dir/run/lista_1.dat"
  bench_run_in "$dir" "$tandemia" </dev/null >"$dir/out.log" 2>"$dir/err.log" &
  player=$!
  BENCH_PIDS+=("$player")
  e2e_poll 150 has_window || { echo "bench: the main window did not appear" >&2; return 1; }
  sleep 7.5  # the about window lies over the main window for 7 s
  xdotool mousemove --window "$(main_window)" $(e2e_at main.SpeedButton4) click 1
  e2e_poll 50 inputs_at_least 1 || { echo "bench: $2 did not start playing" >&2; _e2e_end "$player"; return 1; }
  for ((i = 0; i < 10; i++)); do
    sleep 0.5
    rss=$(bench_rss_kb "$player")
    [ "${rss:-0}" -gt "$most" ] && most=$rss
  done
  _e2e_end "$player"
  echo "$most"
}
mid_rss=$(rss_playing mid "$media/long.mid")
mp3_rss=$(rss_playing mp3 "$media/long.mp3")
gst-play-1.0 --no-interactive "$media/long.mid" </dev/null >"$BENCH_TMP/gst-play.log" 2>&1 &
gstplay=$!
BENCH_PIDS+=("$gstplay")
gst_rss=0
if e2e_poll 100 inputs_at_least 1; then
  for ((i = 0; i < 10; i++)); do
    sleep 0.5
    rss=$(bench_rss_kb "$gstplay")
    [ "${rss:-0}" -gt "$gst_rss" ] && gst_rss=$rss
  done
fi
_e2e_end "$gstplay"
default_font=$(readlink -f /usr/share/sounds/sf2/default-GM.sf2 2>/dev/null || echo none)
if [ -n "$mid_rss" ]; then
  read -r mid_mb mp3_mb gst_mb < <(awk -v a="$mid_rss" -v b="${mp3_rss:-0}" -v c="$gst_rss" \
    'BEGIN { printf "%.1f %.1f %.1f\n", a / 1024, b / 1024, c / 1024 }')
  bench_result "Resident memory while a .mid plays" "$mid_mb MB" \
    "the player with an .mp3 $mp3_mb MB; gst-play-1.0 on the .mid $gst_mb MB" "< 100 MB" \
    "$(bench_verdict "$mid_mb" "<" 100)" "largest of 10 samples over 5 s; gst-play-1.0 takes the default font, $(basename "$default_font")"
else
  bench_result "Resident memory while a .mid plays" "failed" "-" "< 100 MB" "MISS" "the player did not play the .mid"
fi
