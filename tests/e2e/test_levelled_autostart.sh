#!/usr/bin/env bash
# The unattended start plays its first track levelled: with the track's
# measurement already kept in niveles.dat (a first run measured it), a start
# with --reproducir is recorded from the private sound server, and the
# track's first play sounds at the target (-16 LUFS), as its second play
# does, not at the file's own -8 LUFS.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}" python3 ffmpeg
main_name="Tandemia Reproductor multimedia"

media=$E2E_TMP/media
mkdir -p "$media"
e2e_level_tone "$media/tema.wav" 4 440 -8
e2e_level_tone "$media/spot.wav" 2 1100 -19
# N = 1, M = 1: tema, spot, tema, spot, ...
e2e_write_config "$E2E_RUN/config.ini" 1 1 0
e2e_write_list "$E2E_RUN/lista_1.dat" "$media/tema.wav"
e2e_write_list "$E2E_RUN/lista_2.dat" "$media/spot.wav"

e2e_start_x
e2e_start_audio

# A first run measures both files and keeps their measurements.
_measured_both() { grep -q '^fin 2 ' "$E2E_RUN/niveles.dat" 2>/dev/null; }
e2e_start_player
e2e_poll 300 _measured_both || e2e_fail "the two files were not measured within 30 s"
e2e_close_main "$main"
cp -f "$E2E_RUN/niveles.dat" "$E2E_ARTIFACTS/"

# The restart plays by itself, recorded from before its first sound.
recording=$E2E_TMP/heard.wav
audio_env_record "$recording" || e2e_fail "the recording did not start"
e2e_run_program --reproducir
main=$(e2e_wait_window "$main_name" 20) || e2e_fail "the main window did not appear the second time"
sleep 13
audio_env_stop_recording
cp -f "$recording" "$E2E_ARTIFACTS/"
e2e_program_running || e2e_fail "the player ended while playing"
e2e_close_main "$main"

levels=$(e2e_item_levels "$recording" tema=440 spot=1100) || e2e_fail "the recording could not be analysed and measured"
e2e_log "items heard (name, start, end, edge, LUFS, dBTP):"$'\n'"$levels"
plays=()
while read -r name start end edge loud peak; do
  [ "$name" = tema ] && plays+=("$loud")
done <<<"$levels"
[ "${#plays[@]}" -ge 2 ] || e2e_fail "the track was heard ${#plays[@]} times, not twice"
first=${plays[0]} second=${plays[1]}
awk -v l="$first" 'BEGIN {d = l + 16; exit !(d <= 1.5 && d >= -1.5)}' ||
  e2e_fail "the first play sounded at $first LUFS, not within 1.5 LU of -16 (the file is at -8)"
awk -v a="$first" -v b="$second" 'BEGIN {d = a - b; exit !(d <= 1.5 && d >= -1.5)}' ||
  e2e_fail "the first play sounded at $first LUFS, the second at $second LUFS"
exit 0
