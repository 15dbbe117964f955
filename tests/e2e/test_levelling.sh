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
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}" python3 ffmpeg

media=$E2E_TMP/media
mkdir -p "$media"
e2e_level_tone "$media/tema.wav" 6 440 -14
e2e_level_tone "$media/baja.wav" 4 1100 -30
e2e_level_tone "$media/alta.wav" 4 1450 -8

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

# Holds each item of recording $1, measured on its own stretch, to the wanted
# level: NAME=LUFS pairs follow.
check_levels() {
  local recording=$1 label=$2
  shift 2
  declare -A want=()
  local pair
  for pair in "$@"; do want[${pair%%=*}]=${pair#*=}; done
  local levels
  levels=$(e2e_item_levels "$recording" tema=440 baja=1100 alta=1450) ||
    e2e_fail "$label: the recording could not be analysed and measured"
  local count=0 seen="" name start end edge loud peak
  while read -r name start end edge loud peak; do
    [ -n "$name" ] || continue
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
  done <<<"$levels"
  [ "$count" -ge 4 ] || e2e_fail "$label: only $count items were heard:$seen"
  case "$seen" in
    *baja*alta* | *alta*baja*) ;;
    *) e2e_fail "$label: both announcements were not heard:$seen" ;;
  esac
}

# Levelling on (the default): the measurements are made once the lists
# have loaded, and kept in the start folder for the next run.
e2e_start_player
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
