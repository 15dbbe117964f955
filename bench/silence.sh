#!/usr/bin/env bash
# The silence between two items: the player plays twelve items, tracks and
# announcements in turn (N = 1, M = 1), into a private null sink whose monitor
# is recorded; the gaps are measured on the recording (bench/gaps.py). The
# same twelve files played one after another by gst-play-1.0 (a bare playbin
# that sets the next uri at the end of each stream) into the same sink are
# measured the same way, in the same run, beside it.
#
# Three sets, each of .wav, .mp3 and .wma files in turn:
#  - whole seconds (tracks of 2 s, spots of 1 s), which end just after a tick
#    of the one-second scheduler and so showed its longest wait;
#  - fractional lengths (1.2 to 2.7 s), which end anywhere between two ticks;
#  - random lengths (1.0 to 3.0 s, drawn anew at each run; the note gives
#    them).
# Goal: the player's median gap at most 1.5 times gst-play-1.0's, and its
# longest at most twice gst-play-1.0's.
#
#   bash bench/silence.sh TANDEMIA
set -uo pipefail
source "$(dirname "$0")/bench_env.sh"
tandemia=$(realpath "$1")
title="Tandemia Reproductor multimedia"
py=/usr/bin/python3
items=12

bench_init
bench_start_x || exit 1
bench_start_audio || exit 1
media="$BENCH_TMP/media"
bash "$BENCH_SOURCE_DIR/tests/support/make_media.sh" "$media" 2 track 440 || exit 1
bash "$BENCH_SOURCE_DIR/tests/support/make_media.sh" "$media" 1 spot 880 || exit 1

main_window() { xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1; }
has_window() { [ -n "$(main_window)" ]; }

# tone OUT SECONDS PITCH: a sine of any length in OUT's format.
tone() {
  local out=$1 wav=$1
  case "$out" in *.mp3 | *.wma) wav="$out.source.wav" ;; esac
  sox -V1 -q -n -r 44100 -c 2 -b 16 "$wav" synth "$2" sine "$3" vol 0.5 || return 1
  case "$out" in
    *.mp3) gst-launch-1.0 -q filesrc location="$wav" ! wavparse ! audioconvert ! \
             lamemp3enc target=bitrate bitrate=128 cbr=true ! filesink location="$out" >/dev/null ;;
    *.wma) gst-launch-1.0 -q filesrc location="$wav" ! wavparse ! audioconvert ! avenc_wmav2 ! asfmux ! \
             filesink location="$out" >/dev/null ;;
  esac || return 1
  [ "$wav" = "$out" ] || rm -f "$wav"
}

formats=(wav mp3 wma)
whole=() frac=() random=() random_lengths=()
fractional=(2.3 1.2 2.7 1.45 1.9 1.7 2.55 1.35 2.15 1.6 2.45 1.25)
for ((i = 0; i < items; i++)); do
  format=${formats[$(((i / 2) % 3))]}
  kind=$([ $((i % 2)) = 0 ] && echo track || echo spot)
  pitch=$([ "$kind" = track ] && echo 440 || echo 880)
  whole+=("$media/$kind.$format")
  tone "$media/frac$i.$format" "${fractional[$i]}" "$pitch" || exit 1
  frac+=("$media/frac$i.$format")
  length=$(awk -v seed="$RANDOM$i" 'BEGIN { srand(seed); printf "%.2f", 1 + 2 * rand() }')
  random_lengths+=("$length")
  tone "$media/random$i.$format" "$length" "$pitch" || exit 1
  random+=("$media/random$i.$format")
done

# total SECONDS...: their sum.
total() { printf '%s\n' "$@" | awk '{ s += $1 } END { printf "%.1f", s }'; }

# measure NAME SECONDS ITEMS...: the player on the items (tracks and spots in
# turn), for SECONDS of sound, then gst-play-1.0 on them; prints
# "PLAYER_GAPS_LINE|GST_GAPS_LINE".
measure() {
  local name=$1 seconds=$2 dir i
  shift 2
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
  # The items, the first tick, and up to a second between two items; only the
  # first $items items heard are measured.
  sleep "$(awk -v s="$seconds" -v n="$#" 'BEGIN { print s + 1.5 + n * 1.0 }')"
  audio_env_stop_recording
  bench_end "$player"
  audio_env_record "$BENCH_TMP/$name-gst-play.wav" || return 1
  timeout 120 gst-play-1.0 --no-interactive "$@" </dev/null >"$BENCH_TMP/gst-play.log" 2>&1
  sleep 0.5
  audio_env_stop_recording
  echo "$("$py" "$BENCH_DIR/gaps.py" "$BENCH_TMP/$name-player.wav" -40 "$#")|$("$py" "$BENCH_DIR/gaps.py" "$BENCH_TMP/$name-gst-play.wav" -40 "$#")"
}

report() {  # LABEL "PLAYER_GAPS_LINE|GST_GAPS_LINE" [NOTE]
  local label=$1 pn pmed pmax pitems gn gmed gmax gitems
  read -r _ pn pmed pmax pitems <<<"${2%%|*}"
  read -r _ gn gmed gmax gitems <<<"${2#*|}"
  local note="${pn:-0} gaps between ${pitems:-0} items; gst-play-1.0 ${gn:-0} gaps${3:+; $3}"
  local verdict
  verdict=$(awk -v pm="${pmed:-0}" -v px="${pmax:-0}" -v gm="${gmed:-0}" -v gx="${gmax:-0}" \
    'BEGIN { print (pm <= 1.5 * gm && px <= 2 * gx) ? "PASS" : "MISS" }')
  [ "${pitems:-0}" -ge "$items" ] || { verdict=MISS; note="$note; expected $items items from the player"; }
  bench_result "Silence between two items, $label (median / max)" "${pmed:-?} / ${pmax:-?} ms" \
    "gst-play-1.0 ${gmed:-?} / ${gmax:-?} ms" "median <= 1.5x, max <= 2x" "$verdict" "$note"
}

whole_lengths=()
for ((i = 0; i < items; i++)); do whole_lengths+=($((i % 2 ? 1 : 2))); done
report "whole-second files" "$(measure whole "$(total "${whole_lengths[@]}")" "${whole[@]}")"
report "fractional lengths" "$(measure frac "$(total "${fractional[@]}")" "${frac[@]}")"
report "random lengths" "$(measure random "$(total "${random_lengths[@]}")" "${random[@]}")" \
  "lengths ${random_lengths[*]} s"
