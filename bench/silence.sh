#!/usr/bin/env bash
# The silence between two items: the player plays its items, tracks and
# announcements in turn (N = 1, M = 1), into a private null sink whose monitor
# is recorded; the gaps are measured on the recording (bench/gaps.py: tracks
# are a 440 Hz tone, announcements 880 Hz, and the gap between two items is
# the silence between the one tone and the other, 0 ms for a hand-over without
# any). Beside it, in the same run, into the same sink and measured the same
# way, the same files played in a row by
#  - gst-play-1.0, a bare playbin that sets the next uri at the end of each
#    stream (READY, uri, PLAYING: what the player did before the hand-over);
#  - bench/gapless_floor, a bare playbin that sets the next uri at
#    "about-to-finish", as the player's device does: the floor, what playbin
#    itself leaves between two files (decoder delay and padding, a change of
#    format at the sink).
#
# Six sets:
#  - whole seconds (tracks of 2 s, spots of 1 s), fractional lengths (1.2 to
#    2.7 s) and random lengths (1.0 to 3.0 s, drawn anew at each run; the note
#    gives them), each of twelve .wav, .mp3 and .wma files, the format changing
#    every two items;
#  - kinds: 24 items of fractional lengths, the format changing every three
#    items (.wav, .mp3 with a LAME header, .wma, .mp3 without one), so that each
#    format follows itself both from a track to an announcement and back; its
#    gaps are reported by kind: wav>wav, mp3>mp3, wma>wma, the untagged mp3s,
#    a change of format, track>announcement, announcement>track;
#  - spots: .mp3 tracks with .wma announcements, every change one of format,
#    reported as mp3>wma and wma>mp3;
#  - short: 2 s .wav tracks with 1 s .wav announcements, which playbin has
#    read to their end before their own streams start.
# The .mp3 files are made with the lame program (a LAME/Info header with the
# encoder's delay and padding, as most files in shops have) when it is
# installed, and the untagged ones with GStreamer's lamemp3enc (no header).
# Goals: each median of the player at most the floor's + 5 ms; wav>wav 0 ms
# (at most one 10 ms window, median and max).
#
#   bash bench/silence.sh TANDEMIA GAPLESS_FLOOR
set -uo pipefail
source "$(dirname "$0")/bench_env.sh"
tandemia=$(realpath "$1")
floor=$(realpath "${2:-$(dirname "$1")/bench/gapless_floor}")
title="Tandemia Reproductor multimedia"
py=/usr/bin/python3
items=12
[ -x "$floor" ] || { echo "bench: $floor is missing (build the gapless_floor target)" >&2; exit 1; }

bench_init
bench_start_x || exit 1
bench_start_audio || exit 1
media="$BENCH_TMP/media"
mkdir -p "$media"

main_window() { xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1; }
has_window() { [ -n "$(main_window)" ]; }

tagged=lame
command -v lame >/dev/null || tagged=lamemp3enc
# tone OUT SECONDS PITCH [untagged]: a sine of any length in OUT's format.
tone() {
  local out=$1 wav=$1 encoder=$tagged
  [ "${4:-}" = untagged ] && encoder=lamemp3enc
  case "$out" in *.mp3 | *.wma) wav="$out.source.wav" ;; esac
  sox -V1 -q -n -r 44100 -c 2 -b 16 "$wav" synth "$2" sine "$3" vol 0.5 || return 1
  case "$out:$encoder" in
    *.mp3:lame) lame --quiet -b 128 --cbr "$wav" "$out" ;;
    *.mp3:*) gst-launch-1.0 -q filesrc location="$wav" ! wavparse ! audioconvert ! \
               lamemp3enc target=bitrate bitrate=128 cbr=true ! filesink location="$out" >/dev/null ;;
    *.wma:*) gst-launch-1.0 -q filesrc location="$wav" ! wavparse ! audioconvert ! avenc_wmav2 ! asfmux ! \
               filesink location="$out" >/dev/null ;;
  esac || return 1
  [ "$wav" = "$out" ] || rm -f "$wav"
}

pitch_of() { [ $(($1 % 2)) = 0 ] && echo 440 || echo 880; }
formats=(wav mp3 wma)
whole=() frac=() random=() random_lengths=() whole_lengths=()
fractional=(2.3 1.2 2.7 1.45 1.9 1.7 2.55 1.35 2.15 1.6 2.45 1.25)
for ((i = 0; i < items; i++)); do
  format=${formats[$(((i / 2) % 3))]}
  seconds=$((i % 2 ? 1 : 2))
  whole_lengths+=("$seconds")
  tone "$media/whole$i.$format" "$seconds" "$(pitch_of "$i")" || exit 1
  whole+=("$media/whole$i.$format")
  tone "$media/frac$i.$format" "${fractional[$i]}" "$(pitch_of "$i")" || exit 1
  frac+=("$media/frac$i.$format")
  length=$(awk -v seed="$RANDOM$i" 'BEGIN { srand(seed); printf "%.2f", 1 + 2 * rand() }')
  random_lengths+=("$length")
  tone "$media/random$i.$format" "$length" "$(pitch_of "$i")" || exit 1
  random+=("$media/random$i.$format")
done

# The kinds set, and the kinds of each change from one item to the next.
kinds=() kinds_lengths=() kinds_tags=() kinds_format=()
kind_formats=(wav mp3 wma mp3u)
for ((i = 0; i < 24; i++)); do
  format=${kind_formats[$(((i / 3) % 4))]}
  kinds_format+=("$format")
  length=${fractional[$((i % 12))]}
  kinds_lengths+=("$length")
  tone "$media/kind$i.${format%u}" "$length" "$(pitch_of "$i")" "$([ "$format" = mp3u ] && echo untagged)" || exit 1
  kinds+=("$media/kind$i.${format%u}")
  if ((i > 0)); then
    from=${kinds_format[$((i - 1))]}
    tag=$([ "$from" = "$format" ] && echo "$from>$format" || echo mixed)
    kinds_tags+=("$tag+$([ $((i % 2)) = 1 ] && echo "track>announcement" || echo "announcement>track")")
  fi
done

# Two sets of one pair each, twelve items, tracks and announcements in turn:
# "spots", .mp3 music (LAME header) with .wma spots, so that every change is
# one of format (mp3>wma, then wma>mp3); and "short", 2 s .wav tracks with
# 1 s .wav spots, each spot's about-to-finish coming before its own stream.
spots=() spots_lengths=() spots_tags=() short=() short_lengths=() short_tags=()
for ((i = 0; i < items; i++)); do
  format=$([ $((i % 2)) = 0 ] && echo mp3 || echo wma)
  spots_lengths+=("${fractional[$i]}")
  tone "$media/spot$i.$format" "${fractional[$i]}" "$(pitch_of "$i")" || exit 1
  spots+=("$media/spot$i.$format")
  seconds=$((i % 2 ? 1 : 2))
  short_lengths+=("$seconds")
  tone "$media/short$i.wav" "$seconds" "$(pitch_of "$i")" || exit 1
  short+=("$media/short$i.wav")
  if ((i > 0)); then
    spots_tags+=("$([ "$format" = wma ] && echo "mp3>wma" || echo "wma>mp3")")
    short_tags+=("$([ $((i % 2)) = 1 ] && echo "wav>wav1s" || echo "wav1s>wav")")
  fi
done

# total SECONDS...: their sum.
total() { printf '%s\n' "$@" | awk '{ s += $1 } END { printf "%.1f", s }'; }

# measure NAME SECONDS ITEMS...: the player on the items (tracks and spots in
# turn), for SECONDS of sound, then gst-play-1.0 and the floor on them; the
# gaps in $BENCH_TMP/NAME-{player,gst-play,floor}.gaps (with the kinds of
# $tags, when set). With BENCH_KEEP=DIR the recordings are kept there.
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
  e2e_poll 150 has_window || { echo "bench: the main window did not appear" >&2; return 1; }
  sleep 7.5  # the about window hides after 7 s
  audio_env_record "$BENCH_TMP/$name-player.wav" || return 1
  xdotool mousemove --window "$(main_window)" $(e2e_at main.SpeedButton4) click 1
  # The items, and up to half a second between two; only the first $# items
  # heard are measured.
  sleep "$(awk -v s="$seconds" -v n="$#" 'BEGIN { print s + 2 + n * 0.5 }')"
  audio_env_stop_recording
  _e2e_end "$player"
  audio_env_record "$BENCH_TMP/$name-gst-play.wav" || return 1
  timeout 120 gst-play-1.0 --no-interactive "$@" </dev/null >"$BENCH_TMP/gst-play.log" 2>&1
  sleep 0.5
  audio_env_stop_recording
  audio_env_record "$BENCH_TMP/$name-floor.wav" || return 1
  timeout 120 "$floor" "$@" </dev/null >"$BENCH_TMP/$name-floor.log" 2>&1
  sleep 0.5
  audio_env_stop_recording
  local who
  for who in player gst-play floor; do
    "$py" "$BENCH_DIR/gaps.py" "$BENCH_TMP/$name-$who.wav" -40 "$#" --pitches 440,880 \
      ${tags:+--tags "$tags"} >"$BENCH_TMP/$name-$who.gaps" || return 1
    [ -z "${BENCH_KEEP:-}" ] || cp -f "$BENCH_TMP/$name-$who.wav" "$BENCH_TMP/$name-$who.gaps" "$BENCH_KEEP/"
  done
}

# line NAME WHO [GROUP]: "COUNT MEDIAN MAX HEARD" of the gaps, or of one kind.
line() {
  if [ -n "${3:-}" ]; then
    awk -v g="$3" '$1 == "group" && $2 == g { print $3, $4, $5 }' "$BENCH_TMP/$1-$2.gaps"
  else
    awk '$1 == "gaps" { print $2, $3, $4, $5 }' "$BENCH_TMP/$1-$2.gaps"
  fi
}

# report LABEL NAME EXPECTED [GROUP [NOTE]]: a row of the table.
report() {
  local label=$1 name=$2 expected=$3 group=${4:-} pn pmed pmax pitems gn gmed gmax fn fmed fmax
  read -r pn pmed pmax pitems < <(line "$name" player "$group")
  read -r gn gmed gmax _ < <(line "$name" gst-play "$group")
  read -r fn fmed fmax _ < <(line "$name" floor "$group")
  local note="${pn:-0} gaps" verdict
  [ -z "$group" ] && note="$note between ${pitems:-0} items"
  verdict=$(awk -v pm="${pmed:-999999}" -v px="${pmax:-999999}" -v fm="${fmed:-0}" -v g="$group" \
    'BEGIN { ok = pm <= fm + 5; if (g == "wav>wav") ok = ok && pm <= 10 && px <= 10; print ok ? "PASS" : "MISS" }')
  if [ -z "$group" ] && [ "${pitems:-0}" -lt "$expected" ]; then
    verdict=MISS
    note="$note; expected $expected items from the player"
  fi
  [ "${pn:-0}" -gt 0 ] || verdict=MISS
  [ "${fn:-0}" = "${pn:-0}" ] || note="$note; the floor ${fn:-0}"
  local goal="median <= floor + 5 ms"
  [ "$group" = "wav>wav" ] && goal="0 ms (<= 10 ms, median and max)"
  bench_result "Silence between two items, $label (median / max)" "${pmed:-?} / ${pmax:-?} ms" \
    "floor ${fmed:-?} / ${fmax:-?} ms; gst-play-1.0 ${gmed:-?} / ${gmax:-?} ms" "$goal" "$verdict" \
    "$note${5:+; $5}"
}

mp3_note=$([ "$tagged" = lame ] && echo ".mp3 with a LAME header" || echo ".mp3 without a LAME header (lame is not installed)")
tags=
measure whole "$(total "${whole_lengths[@]}")" "${whole[@]}" && report "whole-second files" whole "$items" "" "$mp3_note"
measure frac "$(total "${fractional[@]}")" "${frac[@]}" && report "fractional lengths" frac "$items"
measure random "$(total "${random_lengths[@]}")" "${random[@]}" &&
  report "random lengths" random "$items" "" "lengths ${random_lengths[*]} s"
tags=$(IFS=,; echo "${kinds_tags[*]}")
if measure kinds "$(total "${kinds_lengths[@]}")" "${kinds[@]}"; then
  report "all kinds, 24 items" kinds 24
  report "wav > wav" kinds 0 "wav>wav"
  report "mp3 > mp3" kinds 0 "mp3>mp3" "$mp3_note"
  report "wma > wma" kinds 0 "wma>wma"
  report "mp3 > mp3, no LAME header" kinds 0 "mp3u>mp3u"
  report "a change of format" kinds 0 mixed
  report "track > announcement" kinds 0 "track>announcement"
  report "announcement > track" kinds 0 "announcement>track"
fi
tags=$(IFS=,; echo "${spots_tags[*]}")
if measure spots "$(total "${spots_lengths[@]}")" "${spots[@]}"; then
  report ".mp3 music with .wma spots" spots "$items" "" "$mp3_note"
  report ".mp3 > .wma" spots 0 "mp3>wma"
  report ".wma > .mp3" spots 0 "wma>mp3"
fi
tags=$(IFS=,; echo "${short_tags[*]}")
if measure short "$(total "${short_lengths[@]}")" "${short[@]}"; then
  report "1 s .wav announcements between 2 s .wav tracks" short "$items"
  report ".wav > 1 s .wav" short 0 "wav>wav1s"
  report "1 s .wav > .wav" short 0 "wav1s>wav"
fi
