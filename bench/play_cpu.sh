#!/usr/bin/env bash
# Playing and memory:
#  - the CPU time of the player over 30 s of playing an .mp3 with the strip
#    moving, against gst-play-1.0 playing the same file at the same time into
#    the same private sound server (both run side by side, so both see the
#    same load);
#  - the resident memory of the player with both lists full (65,535 rows each
#    loaded from the state files), beside the player with empty lists.
#
#   bash bench/play_cpu.sh TANDEMIA [SECONDS]
set -uo pipefail
source "$(dirname "$0")/bench_env.sh"
tandemia=$(realpath "$1") seconds=${2:-30}
title="Tandemia Reproductor multimedia"
hz=$(getconf CLK_TCK)

bench_init
bench_start_x || exit 1
bench_start_audio || exit 1
media="$BENCH_TMP/media"
bash "$BENCH_SOURCE_DIR/tests/support/make_media.sh" "$media" $((seconds + 15)) track 440 || exit 1

main_window() { xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1; }
has_window() { [ -n "$(main_window)" ]; }
sink_inputs() { pactl list short sink-inputs 2>/dev/null | wc -l; }
inputs_at_least() { [ "$(sink_inputs)" -ge "$1" ]; }

# start_player DIR: starts the player in DIR/run and waits for its window.
start_player() {
  bench_run_in "$1" "$tandemia" </dev/null >"$1/out.log" 2>"$1/err.log" &
  player=$!
  BENCH_PIDS+=("$player")
  e2e_poll 150 has_window || { echo "bench: the main window did not appear" >&2; return 1; }
}

# --- CPU over SECONDS of play ---
dir=$(bench_home play)
printf '1\r\n1\r\n1\r\n1\r\n1\r\n0\r\n' >"$dir/run/config.ini"
printf '\r\n%s\r\n' "$media/track.mp3" >"$dir/run/lista_1.dat"
start_player "$dir" || exit 1
# The about window lies over the main window for its first 7 seconds.
sleep 7.5
wid=$(main_window)
xdotool mousemove --window "$wid" $(e2e_at main.SpeedButton4) click 1
if ! e2e_poll 50 inputs_at_least 1; then
  bench_result "CPU while playing an .mp3" "none" "none" "difference <= 2 % of one core" "MISS" \
    "the player did not start playing after REPRODUCIR: $(tail -n 2 "$dir/err.log" | tr '\n' ' ')"
  exit 0
fi
gst-play-1.0 --no-interactive "$media/track.mp3" </dev/null >"$BENCH_TMP/gst-play.log" 2>&1 &
gstplay=$!
BENCH_PIDS+=("$gstplay")
e2e_poll 50 inputs_at_least 2 || { echo "bench: gst-play-1.0 did not start playing:" >&2; cat "$BENCH_TMP/gst-play.log" >&2; pactl list short sink-inputs >&2; exit 1; }
sleep 1
p0=$(bench_cpu_ticks "$player") g0=$(bench_cpu_ticks "$gstplay")
sleep "$seconds"
p1=$(bench_cpu_ticks "$player") g1=$(bench_cpu_ticks "$gstplay")
playing=$(sink_inputs)
rss_playing=$(bench_rss_kb "$player") rss_gstplay=$(bench_rss_kb "$gstplay")
_e2e_end "$gstplay"
_e2e_end "$player"
read -r pc gc diff < <(awk -v p=$((p1 - p0)) -v g=$((g1 - g0)) -v hz="$hz" -v s="$seconds" \
  'BEGIN { pc = p / hz / s * 100; gc = g / hz / s * 100; printf "%.2f %.2f %.2f\n", pc, gc, pc - gc }')
note="difference $diff points over $seconds s"
[ "$playing" -ge 2 ] || note="$note; only $playing stream(s) still playing at the end"
bench_result "CPU while playing an .mp3, strip moving" "$pc % of a core" "gst-play-1.0 $gc %" \
  "difference <= 2 % of one core" "$(bench_verdict "$diff" "<=" 2)" "$note"

# --- resident memory with both lists full ---
# The first track is the real file, so that the full player also plays.
full=$(bench_home full)
printf '1\r\n1\r\n1\r\n1\r\n1\r\n0\r\n' >"$full/run/config.ini"
for list in 1 2; do
  : >"$full/run/lista_$list.dat"
  [ "$list" = 1 ] && printf '\r\n%s\r\n' "$media/track.mp3" >"$full/run/lista_$list.dat"
  bench_full_list "$full/run/lista_$list.dat" "$([ "$list" = 1 ] && echo Temas || echo Locuciones)" \
    $((list == 1 ? 65534 : 65535))
done
start_player "$full" || exit 1
sleep 7.5
rss_idle=$(bench_rss_kb "$player")
xdotool mousemove --window "$(main_window)" $(e2e_at main.SpeedButton4) click 1
e2e_poll 50 inputs_at_least 1 || echo "bench: the player with full lists did not start playing" >&2
sleep 3
rss_full=$(bench_rss_kb "$player")
full_playing=$(sink_inputs)
_e2e_end "$player"
# The save at SIGTERM wrote the lists back: they were loaded whole.
rows=$(($(wc -l <"$full/run/lista_1.dat") / 2))
read -r mf mi me mg < <(awk -v f="$rss_full" -v i="$rss_idle" -v e="$rss_playing" -v g="$rss_gstplay" \
  'BEGIN { printf "%.1f %.1f %.1f %.1f\n", f / 1024, i / 1024, e / 1024, g / 1024 }')
note="$rows rows saved back; full lists before playing $mi MB"
[ "$full_playing" -ge 1 ] || note="$note; NOT PLAYING"
bench_result "Resident memory, both lists full, playing" "$mf MB" \
  "one-row list playing $me MB; gst-play-1.0 $mg MB" "< 100 MB" "$(bench_verdict "$mf" "<" 100)" "$note"
