#!/usr/bin/env bash
# Files that exist but are no sound, each after a good track: a file of random
# bytes and a text file, both named .mp3. The track before each is handed
# nothing and plays to its end: its end line in the play log is a full one
# with all its seconds, never the bad file's error; each bad file fails at its
# own start with its own text, once.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}" python3

media=$E2E_TMP/media
mkdir -p "$media"
e2e_tone "$media/t1.wav" 3 440 'Tono uno'
e2e_tone "$media/t2.wav" 3 620 'Tono dos'
python3 -c 'import random, sys; r = random.Random(27); sys.stdout.buffer.write(bytes(r.randrange(256) for _ in range(65536)))' \
  >"$media/ruido.mp3"
for i in $(seq 200); do echo "Esto no es un archivo de sonido, solo texto. Línea $i."; done >"$media/texto.mp3"
# N = 999: no break in this run; list order.
e2e_write_config "$E2E_RUN/config.ini" 999 1 0
e2e_write_list "$E2E_RUN/lista_1.dat" "$media/t1.wav" "$media/ruido.mp3" "$media/t2.wav" "$media/texto.mp3"

log_file() { ls "$E2E_RUN"/registro-*.csv 2>/dev/null | head -n 1; }
log_text() { local f; f=$(log_file); [ -n "$f" ] && tr -d '\r' <"$f"; }

e2e_start_player --reproducir

# Each bad file's box is answered as it comes; the run is over once the text
# file has failed.
_done() {
  local box
  box=$(e2e_windows "Tandemia" | head -n 1)
  [ -n "$box" ] && e2e_key "$box" Return
  log_text | grep -q ';tema;[^;]*texto\.mp3;.*;"\?no se pudo abrir: '
}
e2e_poll 300 _done || e2e_fail "the text file did not fail within 30 s: $(log_text)"
_no_box() {
  local box
  box=$(e2e_windows "Tandemia" | head -n 1)
  [ -z "$box" ] || { e2e_key "$box" Return; false; }
}
e2e_poll 50 _no_box || e2e_fail "an error box would not close"
e2e_close_main "$main"
cp -f "$(log_file)" "$E2E_ARTIFACTS/"
e2e_log "the log of the run: $(log_text | tail -n +2 | tr '\n' '|')"

for track in t1 t2; do
  ends=$(log_text | grep -c ";tema;$media/$track.wav;[^;]*;[^;]*;fin;3;completo$")
  [ "$ends" -ge 1 ] || e2e_fail "$track.wav has no full end line: $(log_text)"
done
log_text | grep -q 'error al reproducir' && e2e_fail "an item's end line holds an error: $(log_text)"
for bad in ruido texto; do
  count=$(log_text | grep -c ";tema;$media/$bad.mp3;.*;\"\\?no se pudo abrir: .*$bad\\.mp3")
  [ "$count" -ge 1 ] || e2e_fail "$bad.mp3 did not fail at its own start with its own text: $(log_text)"
done
exit 0
