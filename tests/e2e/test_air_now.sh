#!/usr/bin/env bash
# "Emitir ahora" during a track, as a user does it: the right button on the
# spot's row and the entry's key. The spot is heard within a second of the
# key, and the track is heard going on from where it stopped: each of its
# four steps of pitch is heard for its whole length, the one the spot cut
# in two parts that add up to it. The log gives the cut track's end as
# "emisión inmediata", the spot its two lines, the track's resume its own.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"
command -v python3 >/dev/null || e2e_fail "python3 is missing"

media=$E2E_TMP/media
mkdir -p "$media"
# The track: 4 s at each of four pitches.
for step in "a 440" "b 520" "c 620" "d 740"; do
  set -- $step
  sox -q -n -r 44100 -c 2 -b 16 "$E2E_TMP/$1.wav" synth 4 sine "$2" vol 0.5 || e2e_fail "sox could not make $1"
done
sox -q "$E2E_TMP/a.wav" "$E2E_TMP/b.wav" "$E2E_TMP/c.wav" "$E2E_TMP/d.wav" "$media/pasos.wav" ||
  e2e_fail "sox could not join the track"
e2e_tone "$media/oferta.wav" 1.5 880 ''
# N = 999: no break of the programme's own in this run.
e2e_write_config "$E2E_RUN/config.ini" 999 1 0
e2e_write_list "$E2E_RUN/lista_1.dat" "$media/pasos.wav"
e2e_write_list "$E2E_RUN/lista_2.dat" "$media/oferta.wav"

e2e_start_x
e2e_start_audio
e2e_run_program
main=$(e2e_wait_window "Tandemia Reproductor multimedia" 20) || e2e_fail "the main window did not appear"
e2e_wait_gone "About" 12 || e2e_fail "the about window stayed"
sleep 1

recording=$E2E_TMP/heard.wav
audio_env_record "$recording" || e2e_fail "the recording did not start"
recorded=$(date +%s.%N)
e2e_click_on "$main" main.SpeedButton4   # REPRODUCIR
sleep 5.5                                # within the track's second step
e2e_click_at "$main" $(e2e_row_at main.ListView2 0 100) 3
sleep 0.5
e2e_screenshot menu >/dev/null
pressed=$(date +%s.%N)
xdotool key e   # "Emitir ahora"
sleep 14
audio_env_stop_recording
cp -f "$recording" "$E2E_ARTIFACTS/heard.wav"

# The runs of each pitch heard: "NAME START END", in seconds of the recording.
runs=$(python3 "$E2E_LIB_DIR/heard_order.py" --runs "$recording" a=440 b=520 c=620 d=740 s=880) || e2e_fail "the recording could not be analysed"
e2e_log "heard: $(tr '\n' ';' <<<"$runs")"
order=$(awk '{print $1}' <<<"$runs" | tr '\n' ' ')
# The list goes round after the track: "a" again, maybe.
case "$order" in
  "a b s b c d "*) ;;
  *) e2e_fail "heard '$order', expected the track's steps a b, the spot s, then b c d" ;;
esac

# Within a second of the key.
onset=$(awk '$1 == "s" {print $2; exit}' <<<"$runs")
latency=$(python3 -c "print(round($onset - ($pressed - $recorded), 2))")
e2e_log "the spot was heard ${latency} s after its key"
python3 -c "import sys; sys.exit(0 if $latency < 1.0 else 1)" || e2e_fail "the spot came ${latency} s after its key"
# From where it stopped: the step cut in two is heard for 4 s in all, the
# others whole (a window of 50 ms either way at each edge).
b=$(awk '$1 == "b" {sum += $3 - $2} END {print sum}' <<<"$runs")
c=$(awk '$1 == "c" {print $3 - $2}' <<<"$runs")
e2e_log "the second step was heard for $b s, the third for $c s"
python3 -c "import sys; sys.exit(0 if abs($b - 4) <= 0.25 and abs($c - 4) <= 0.25 else 1)" ||
  e2e_fail "the track did not go on from where it stopped: its second step lasted $b s, its third $c s"

log=$(ls "$E2E_RUN"/registro-*.csv | head -n 1)
cp -f "$log" "$E2E_ARTIFACTS/"
results=$(cut -d';' -f3,7,9 "$log" | tail -n +2 | tr -d '\r' | tr '\n' '|')
case "$results" in
  "tema;emitido;|tema;emisión inmediata;interrumpido|locución;emitido;|locución;fin;completo|tema;emitido;|"*) ;;
  *) e2e_fail "the log says: $results" ;;
esac
e2e_program_running || e2e_fail "the player ended"
e2e_close_main "$main"
exit 0
