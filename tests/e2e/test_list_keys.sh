#!/usr/bin/env bash
# The lists with the keyboard alone: Down to a track and Enter jumps to it
# (keypad Enter too), as a double-click does, with its "salto" line; in the
# announcement list Shift+F10, and the Menu key, open the context menu, whose
# entry Down and Return take to the month dialog of the certificate. Run bare and
# under openbox (TANDEMIA_E2E_WM=openbox).
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"

main_name="Tandemia Reproductor multimedia"
media=$E2E_TMP/media
mkdir -p "$media"
for n in 1 2 3; do e2e_tone "$media/t$n.wav" 60 $((330 + 110 * n)) "Tono $n"; done
e2e_tone "$media/aviso.wav" 2 1100 'Aviso'
e2e_write_config "$E2E_RUN/config.ini" 5 1 0
e2e_write_list "$E2E_RUN/lista_1.dat" "$media/t1.wav" "$media/t2.wav" "$media/t3.wav"
e2e_write_list "$E2E_RUN/lista_2.dat" "$media/aviso.wav"

log() { tail -n +2 "$E2E_RUN"/registro-*.csv 2>/dev/null | tr -d '\r'; }
aired() { log | grep -q ";$1;[^;]*;[^;]*;emitido;"; }
jumps() { log | grep -c ';salto;'; }

e2e_start_x
[ -z "$E2E_WM" ] || e2e_start_wm
xdotool mousemove 0 0
e2e_start_audio
e2e_start_player --reproducir
e2e_wait_gone "About" 12 || e2e_fail "the about window stayed"
e2e_poll 50 aired "$media/t1.wav" || e2e_fail "the first track did not start: $(log)"

# The keyboard is in the track list, on its first row.
e2e_key "$main" Down
e2e_key "$main" Down
e2e_key "$main" Return
e2e_poll 50 aired "$media/t3.wav" || e2e_fail "Enter on the third track did not jump to it: $(log)"
[ "$(jumps)" -eq 1 ] || e2e_fail "the jump by Enter wrote $(jumps) \"salto\" lines: $(log)"
e2e_key "$main" Up
e2e_key "$main" KP_Enter
e2e_poll 50 aired "$media/t2.wav" || e2e_fail "the keypad's Enter on the second track did not jump: $(log)"

# Tab to the announcement list; its context menu by Shift+F10, then by the
# Menu key.
e2e_key "$main" Tab
for keys in shift+F10 Menu; do
  e2e_key "$main" "$keys"
  sleep 0.5
  xdotool key i   # the certificate, by its key
  dialog=$(e2e_wait_window "Informe de emisiones" 5) ||
    e2e_fail "$keys in the announcement list opened no menu with the certificate"
  xdotool key Escape
  e2e_wait_gone "Informe de emisiones" 5 || e2e_fail "Escape did not close the month dialog"
done
e2e_program_running || e2e_fail "the player ended"
e2e_close_main "$main"
exit 0
