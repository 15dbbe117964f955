#!/usr/bin/env bash
# Loudness levelling as heard: a track at -14 LUFS and two announcements, one
# at -30 LUFS and one at -8 LUFS, each a tone of its own pitch, with a break
# of one announcement after every track. The programme is recorded from the
# private sound server and each item's loudness is measured on the recording
# (ffmpeg's ebur128 filter on the item's own stretch): with levelling on, the
# track at the target (-16 LUFS) and the announcements at the target plus the
# lift (3 LU), within 1 LU, and no true peak above -1 dBTP; with levelling off
# (volumen.ini), every item at its file's own level. The gapless hand-over
# changes the gain at the switch itself: each item's first and last 50 ms
# are at its own level.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"
command -v python3 >/dev/null || e2e_fail "python3 is missing"
command -v ffmpeg >/dev/null || e2e_fail "ffmpeg is missing (bash scripts/setup.sh --tests installs it)"

# The integrated loudness (LUFS) and true peak (dBTP) that ffmpeg measures,
# as "I PEAK"; from START for DURATION seconds when given.
loudness_of() {
  local file=$1 from=${2:-} length=${3:-} window=()
  [ -n "$from" ] && window=(-ss "$from" -t "$length")
  ffmpeg -nostdin -hide_banner -nostats "${window[@]}" -i "$file" -af ebur128=peak=true -f null - 2>&1 |
    awk '/Integrated loudness:/ {i = 1} i && /I:/ {loud = $2; i = 0} /True peak:/ {p = 1} p && /Peak:/ {peak = $2; p = 0}
         END {if (loud == "" || peak == "") exit 1; print loud, peak}'
}

# A stereo tone of SECONDS at HZ brought to LUFS (two passes: made, measured,
# scaled).
make_tone() {
  local file=$1 seconds=$2 hz=$3 lufs=$4 raw=$E2E_TMP/raw.wav measured
  ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "sine=frequency=$hz:sample_rate=44100:duration=$seconds" \
    -ac 2 -c:a pcm_s16le "$raw" || e2e_fail "ffmpeg could not make $file"
  measured=$(loudness_of "$raw") || e2e_fail "ffmpeg could not measure $raw"
  local gain
  gain=$(awk -v want="$lufs" -v got="${measured%% *}" 'BEGIN {printf "%.3f", want - got}')
  ffmpeg -nostdin -hide_banner -loglevel error -y -i "$raw" -af "volume=${gain}dB" -c:a pcm_s16le "$file" ||
    e2e_fail "ffmpeg could not scale $file"
  e2e_log "$(basename "$file"): $(loudness_of "$file") (LUFS, dBTP)"
}

media=$E2E_TMP/media
mkdir -p "$media"
make_tone "$media/tema.wav" 6 440 -14
make_tone "$media/baja.wav" 4 1100 -30
make_tone "$media/alta.wav" 4 1450 -8

# N = 1, M = 1, list order: tema, baja, tema, alta, tema, ...
e2e_write_config "$E2E_RUN/config.ini" 1 1 0
e2e_write_list "$E2E_RUN/lista_1.dat" "$media/tema.wav"
e2e_write_list "$E2E_RUN/lista_2.dat" "$media/baja.wav" "$media/alta.wav"

e2e_start_x
e2e_start_audio

_measured_all() { grep -q '^fin 3 ' "$E2E_RUN/niveles.dat" 2>/dev/null; }

# Plays the programme for 24 s from REPRODUCIR into $1 and closes the player.
record_programme() {
  local recording=$1
  e2e_run_program
  local main
  main=$(e2e_wait_window "Tandemia Reproductor multimedia" 20) || e2e_fail "the main window did not appear"
  sleep 1.5  # the state files are loaded at the first 100 ms tick
  audio_env_record "$recording" || e2e_fail "the recording did not start"
  e2e_click_on "$main" main.SpeedButton4  # REPRODUCIR
  sleep 24
  audio_env_stop_recording
  e2e_program_running || e2e_fail "the player ended while playing"
  e2e_close_main "$main"
  cp -f "$recording" "$E2E_ARTIFACTS/"
}

# Measures each item of recording $1 on its own stretch, less 0.3 s at either
# end, and holds it to the wanted level: NAME=LUFS pairs follow.
check_levels() {
  local recording=$1 label=$2
  shift 2
  declare -A want=()
  local pair
  for pair in "$@"; do want[${pair%%=*}]=${pair#*=}; done
  local segments
  segments=$(python3 "$E2E_LIB_DIR/level_segments.py" "$recording" tema=440 baja=1100 alta=1450) ||
    e2e_fail "the recording could not be analysed"
  local count=0 seen="" name start end
  while read -r name start end edge; do
    [ -n "$name" ] || continue
    local from length levels loud peak
    from=$(awk -v s="$start" 'BEGIN {printf "%.3f", s + 0.3}')
    length=$(awk -v s="$start" -v e="$end" 'BEGIN {printf "%.3f", e - s - 0.6}')
    levels=$(loudness_of "$recording" "$from" "$length") || e2e_fail "ffmpeg could not measure $name at $start s"
    read -r loud peak <<<"$levels"
    e2e_log "$label: $name at $start-$end s: $loud LUFS, true peak $peak dBTP (wanted ${want[$name]} LUFS)"
    echo "$label $name $start $end $loud $peak" >>"$E2E_ARTIFACTS/levels.txt"
    awk -v l="$loud" -v w="${want[$name]}" 'BEGIN {d = l - w; exit !(d <= 1 && d >= -1)}' ||
      e2e_fail "$label: $name at $start s sounded at $loud LUFS, not within 1 LU of ${want[$name]}"
    awk -v p="$peak" 'BEGIN {exit !(p <= -1)}' || e2e_fail "$label: $name at $start s peaked at $peak dBTP"
    # The gain changes at the switch: the item's first and last 50 ms sound
    # at its own level, not at its neighbour's.
    awk -v e="$edge" 'BEGIN {exit !(e <= 0.5)}' ||
      e2e_fail "$label: $name at $start s starts or ends $edge dB off its own level"
    count=$((count + 1))
    seen="$seen $name"
  done <<<"$segments"
  [ "$count" -ge 4 ] || e2e_fail "$label: only $count items were heard:$seen"
  case "$seen" in
    *baja*alta* | *alta*baja*) ;;
    *) e2e_fail "$label: both announcements were not heard:$seen" ;;
  esac
}

# Levelling on (the default): the measurements are made once the lists
# have loaded, and kept in the start folder for the next run.
e2e_run_program
main=$(e2e_wait_window "Tandemia Reproductor multimedia" 20) || e2e_fail "the main window did not appear"
e2e_poll 300 _measured_all || e2e_fail "the three files were not measured within 30 s"
e2e_close_main "$main"
[ ! -e "$E2E_RUN/volumen.ini" ] || grep -q '^1' "$E2E_RUN/volumen.ini" || e2e_fail "levelling is not on by default"
record_programme "$E2E_TMP/levelled.wav"
check_levels "$E2E_TMP/levelled.wav" levelled tema=-16 baja=-13 alta=-13
grep -q '^fin 3 ' "$E2E_RUN/niveles.dat" || e2e_fail "the kept measurements are gone after a run"

# Levelling off: the files' own levels.
printf '0\r\n3\r\n' >"$E2E_RUN/volumen.ini"
record_programme "$E2E_TMP/unlevelled.wav"
check_levels "$E2E_TMP/unlevelled.wav" unlevelled tema=-14 baja=-30 alta=-8
grep -q '^0' "$E2E_RUN/volumen.ini" || e2e_fail "the close did not keep levelling off"
exit 0
