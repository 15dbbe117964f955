#!/usr/bin/env bash
# A shop that follows a central folder, set as a user sets it: the settings
# window's page "Cadena", reached with Ctrl+PageDown, the folder and the
# shop's name typed, Escape. The announcement list becomes the folder's
# locuciones/ (the shop's own spot of before goes, the folder's is heard at
# the breaks), and a spot that the head office's Syncthing drops there,
# written as ".syncthing.<name>.tmp" and renamed once whole, becomes a row and
# is heard at the next break; a file still named as Syncthing writes it is
# never played, nor is a spot whose campaign in the folder's programacion.csv
# has ended. "Agregar locución" says that the list follows the folder. The
# close keeps cadena.ini (the folder, then the name, CR LF) and the rows in
# lista_2.dat.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"

media=$E2E_TMP/media
central=$E2E_TMP/central
spots=$central/locuciones
mkdir -p "$media" "$spots"
e2e_tone "$media/t1.wav" 2 440 'Tono uno'
e2e_tone "$media/t2.wav" 2 620 'Tono dos'
e2e_tone "$media/propia.wav" 1 880 'Locucion propia'
e2e_tone "$spots/a1.wav" 1 1100 'Locucion central'
# A campaign of the central folder's programacion.csv (paths relative to the
# folder) that ended long ago: its spot is a row but never airs.
e2e_tone "$spots/fuera.wav" 1 1200 'Locucion fuera'
printf '\xef\xbb\xbfarchivo;desde;hasta;d\xc3\xadas;horas\r\nlocuciones/fuera.wav;01/01/2020;31/12/2020;;\r\n' \
  >"$central/programacion.csv"
# A break of one spot after every track; list order; levelling off, so that
# nothing but the player's start reads the spots.
e2e_write_config "$E2E_RUN/config.ini" 1 1 0
printf '0\r\n3\r\n' >"$E2E_RUN/volumen.ini"
e2e_write_list "$E2E_RUN/lista_1.dat" "$media/t1.wav" "$media/t2.wav"
e2e_write_list "$E2E_RUN/lista_2.dat" "$media/propia.wav"

spot_heard() { printf 'locuci\xc3\xb3n;%s;;;emitido' "$1"; }
type_into() {  # WID TEXT
  xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
  sleep 0.1
  xdotool type --delay 30 "$2"
}

e2e_start_x
e2e_start_audio
e2e_run_program
main=$(e2e_wait_window "Tandemia Reproductor multimedia" 20) || e2e_fail "the main window did not appear"
e2e_wait_gone "About" 12 || e2e_fail "the about window stayed"
sleep 0.5
[ ! -e "$E2E_RUN/cadena.ini" ] || e2e_fail "cadena.ini was made before a central folder was set"

# The page "Cadena": three pages on from "Principal", the keyboard on the folder.
e2e_click_on "$main" main.SpeedButton7   # Configuración
settings=$(e2e_wait_window "Configuración" 5) || e2e_fail "the settings window did not open"
sleep 0.4
for k in ctrl+Next ctrl+Next ctrl+Next; do e2e_key "$settings" "$k"; sleep 0.15; done
type_into "$settings" "$central"
for k in Tab Tab; do e2e_key "$settings" "$k"; sleep 0.15; done   # past the browse button
type_into "$settings" "Centro 1"
e2e_screenshot settings-cadena "$settings" >/dev/null
e2e_key "$settings" Escape
e2e_wait_gone "Configuración" 5 || { e2e_screenshot not-closed >/dev/null; e2e_fail "Escape did not close the settings window"; }
[ -z "$(e2e_windows Tandemia)" ] || { e2e_screenshot refused >/dev/null; e2e_fail "the page was refused"; }

e2e_click_on "$main" main.SpeedButton4   # REPRODUCIR
e2e_wait_log "$(spot_heard "$spots/a1.wav")" 1 20
e2e_log "the central folder's spot is heard"

# The head office's Syncthing: a temporary file, written slowly, then renamed.
tmp=$spots/.syncthing.b1.wav.tmp
e2e_tone "$E2E_TMP/b1.wav" 1 1300 'Locucion nueva'
head -c 20000 "$E2E_TMP/b1.wav" >"$tmp"
sleep 3
tail -c +20001 "$E2E_TMP/b1.wav" >>"$tmp"
touch -d '-1 hour' "$tmp"   # Syncthing gives the file its time at the head office
dropped=$(date +%s)
mv "$tmp" "$spots/b1.wav"
e2e_wait_log "$(spot_heard "$spots/b1.wav")" 1 30
e2e_log "the spot dropped was heard $(($(date +%s) - dropped)) s after its rename"
[ "$(e2e_log_count "$media/propia.wav")" -eq 0 ] || e2e_fail "the shop's own spot of before was played"
[ "$(e2e_log_count "$spots/fuera.wav")" -eq 0 ] || e2e_fail "the spot whose campaign has ended was played"
[ "$(e2e_log_count ".syncthing")" -eq 0 ] || e2e_fail "a file Syncthing was still writing was played"

e2e_click_on "$main" main.SpeedButton6   # PARAR
e2e_wait_log ';parado' 1 5
e2e_click_on "$main" main.SpeedButton8   # Agregar locución
box=$(e2e_wait_window "Tandemia" 5) || e2e_fail "Agregar locución said nothing while the list follows the folder"
e2e_screenshot follows-box >/dev/null
e2e_key "$box" Return
e2e_wait_gone "Tandemia" 5 || e2e_fail "the box did not close"
[ -z "$(e2e_windows 'Acceso a librerias de locuciones')" ] || e2e_fail "the announcement browser opened"

e2e_close_main "$main"
e2e_expect_file_bytes "$E2E_RUN/cadena.ini" "$central\r\nCentro 1\r\n"
rows=$(tr -d '\r' <"$E2E_RUN/lista_2.dat" | sed -n '2~2p' | tr '\n' ' ')
[ "$rows" = "$spots/a1.wav $spots/fuera.wav $spots/b1.wav " ] || e2e_fail "lista_2.dat holds '$rows'"
exit 0
