#!/usr/bin/env bash
# The monthly certificate of the announcements, from a month's log prepared as
# the player writes it: from the command line (its PDF's text, extracted with
# pdftotext, and its CSV against the counts; a wrong month, a month without a
# log), then from the announcement list's context menu, clicked as a user
# does, which opens the PDF with the desktop's viewer.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"
command -v pdftotext >/dev/null || e2e_fail "pdftotext is missing (Debian package poppler-utils)"

# "Oferta de verano": 2 in full (one of them ending in the next month's file),
# 1 stopped, 1 cut by a kill, 1 not found; "horario": 1 in full.
L='locución'
write_month() {  # FILE NEXT-FILE
  {
    printf '\xef\xbb\xbffecha;hora;lista;archivo;t\xc3\xadtulo;artista;resultado;segundos;final\r\n'
    printf '01/03/2025;09:00:00;tema;/m/uno.mp3;Canci\xc3\xb3n;Grupo;emitido;;\r\n'
    printf '01/03/2025;09:03:00;tema;/m/uno.mp3;Canci\xc3\xb3n;Grupo;fin;180;completo\r\n'
    printf '01/03/2025;09:03:00;%s;/l/Oferta de verano.mp3;;;emitido;;\r\n' "$L"
    printf '01/03/2025;09:03:30;%s;/l/Oferta de verano.mp3;;;fin;30;completo\r\n' "$L"
    printf '01/03/2025;09:03:30;%s;/l/horario.wav;;;emitido;;\r\n' "$L"
    printf '01/03/2025;09:03:45;%s;/l/horario.wav;;;fin;15;completo\r\n' "$L"
    printf '02/03/2025;10:00:00;%s;/l/Oferta de verano.mp3;;;emitido;;\r\n' "$L"
    printf '02/03/2025;10:00:12;%s;/l/Oferta de verano.mp3;;;parado;12;interrumpido\r\n' "$L"
    printf '03/03/2025;11:00:00;%s;/l/Oferta de verano.mp3;;;emitido;;\r\n' "$L"
    printf '03/03/2025;11:02:00;tema;/m/uno.mp3;Canci\xc3\xb3n;Grupo;emitido;;\r\n'
    printf '04/03/2025;12:00:00;%s;/l/Oferta de verano.mp3;;;"no se pudo abrir: Recurso no encontrado: ""/l/Oferta de verano.mp3""";;\r\n' "$L"
    printf '31/03/2025;23:59:50;%s;/l/Oferta de verano.mp3;;;emitido;;\r\n' "$L"
  } >"$1"
  {
    printf '\xef\xbb\xbffecha;hora;lista;archivo;t\xc3\xadtulo;artista;resultado;segundos;final\r\n'
    printf '01/04/2025;00:00:20;%s;/l/Oferta de verano.mp3;;;fin;30;completo\r\n' "$L"
  } >"$2"
}
write_month "$E2E_RUN/registro-2025-03.csv" "$E2E_RUN/registro-2025-04.csv"
# The summer offer's campaign, beside its counts in the certificate.
printf '\xef\xbb\xbfarchivo;desde;hasta;d\xc3\xadas;horas\r\n/l/Oferta de verano.mp3;01/03/2025;31/03/2025;LMXJV;10:00-13:00\r\n' \
  >"$E2E_RUN/programacion.csv"
campaign='del 01/03/2025 al 31/03/2025, de lunes a viernes, 10:00-13:00'

# The command line, with --salida into another folder.
mkdir -p "$E2E_TMP/salida"
(cd "$E2E_RUN" && "$E2E_PROGRAM" --informe 2025-03 --salida "$E2E_TMP/salida/marzo.pdf" >"$E2E_TMP/cli.out" 2>"$E2E_TMP/cli.err") ||
  e2e_fail "--informe failed: $(cat "$E2E_TMP/cli.err")"
grep -q "marzo de 2025: $E2E_TMP/salida/marzo.pdf y $E2E_TMP/salida/marzo.csv" "$E2E_TMP/cli.out" ||
  e2e_fail "--informe said '$(cat "$E2E_TMP/cli.out")'"
pdftotext -layout "$E2E_TMP/salida/marzo.pdf" "$E2E_TMP/marzo.txt" || e2e_fail "pdftotext could not read the PDF"
cp -f "$E2E_TMP/salida/marzo.pdf" "$E2E_TMP/marzo.txt" "$E2E_TMP/salida/marzo.csv" "$E2E_ARTIFACTS/"
text=$(tr -s ' ' <"$E2E_TMP/marzo.txt")
e2e_log "the certificate's text: $(echo "$text" | head -n 12 | tr '\n' '|')"
expect_text() { grep -qE "$1" <<<"$text" || e2e_fail "the PDF's text has no '$1': $text"; }
expect_text '^ ?Informe de emisiones$'
expect_text '^ ?run$'   # the start folder's name
expect_text 'Mes: marzo de 2025'
expect_text '^ ?horario 1 0 0 01/03/2025 01/03/2025'
expect_text '^ ?Oferta de verano 2 2 1 01/03/2025 31/03/2025'
expect_text 'Archivo: /l/Oferta de verano.mp3'
expect_text "Programación: $campaign"
expect_text 'Programación: siempre'
expect_text 'Emisiones completas: 2'
expect_text '01/03/2025 09:03:00 31/03/2025 23:59:50'

csv=$(tr -d '\r' <"$E2E_TMP/salida/marzo.csv" | tail -c +4)
csv_header="locución;archivo;completas;interrumpidas;sin final registrado;fallidas;primera fecha;primera hora;última fecha;última hora;emisiones completas;registradas sin final por una versión anterior;emisiones registradas por una versión anterior;programación"
expected_csv="$csv_header
horario;/l/horario.wav;1;0;0;0;01/03/2025;09:03:30;01/03/2025;09:03:30;01/03/2025 09:03:30;0;;siempre
Oferta de verano;/l/Oferta de verano.mp3;2;2;1;1;01/03/2025;09:03:00;31/03/2025;23:59:50;01/03/2025 09:03:00, 31/03/2025 23:59:50;0;;$campaign"
[ "$csv" = "$expected_csv" ] || e2e_fail "the CSV is
$csv"
grep -q 'versión anterior' "$E2E_TMP/marzo.txt" && e2e_fail "a month without older lines speaks of an older version"

# The month of an upgrade: the older version wrote seven columns, no end
# lines, under its own header; the new one goes on in the same file. The
# older plays are counted apart, never as interrupted, with their legend.
{
  printf '\xef\xbb\xbffecha;hora;lista;archivo;t\xc3\xadtulo;artista;resultado\r\n'
  printf '03/02/2025;09:00:00;%s;/l/a880.wav;;;emitido\r\n' "$L"
  printf '03/02/2025;09:00:30;tema;/m/uno.mp3;Canci\xc3\xb3n;Grupo;emitido\r\n'
  printf '04/02/2025;09:00:00;%s;/l/a880.wav;;;emitido\r\n' "$L"
  printf '04/02/2025;09:00:10;%s;/l/a880.wav;;;parado\r\n' "$L"
  printf '05/02/2025;09:00:00;%s;/l/a880.wav;;;emitido\r\n' "$L"
  printf '10/02/2025;09:00:00;%s;/l/a880.wav;;;emitido;;\r\n' "$L"
  printf '10/02/2025;09:00:30;%s;/l/a880.wav;;;fin;30;completo\r\n' "$L"
  printf '11/02/2025;09:00:00;%s;/l/a880.wav;;;emitido;;\r\n' "$L"
  printf '11/02/2025;09:00:30;%s;/l/a880.wav;;;fin;30;completo\r\n' "$L"
  # A name that holds what a text template takes for its fields.
  printf '12/02/2025;09:00:00;%s;/l/50%%2 menos.wav;;;emitido;;\r\n' "$L"
  printf '12/02/2025;09:00:30;%s;/l/50%%2 menos.wav;;;fin;30;completo\r\n' "$L"
} >"$E2E_RUN/registro-2025-02.csv"
legend="Registradas sin final por una versión anterior: emisiones anotadas por una versión anterior del programa, antes de que el registro guardara el final de cada emisión; no son interrupciones, pero el registro no dice si se oyeron completas."
(cd "$E2E_RUN" && "$E2E_PROGRAM" --informe 2025-02 --salida "$E2E_TMP/salida/febrero.pdf" >/dev/null 2>"$E2E_TMP/cli.err") ||
  e2e_fail "--informe 2025-02 failed: $(cat "$E2E_TMP/cli.err")"
cp -f "$E2E_TMP/salida/febrero.pdf" "$E2E_TMP/salida/febrero.csv" "$E2E_ARTIFACTS/"
csv=$(tr -d '\r' <"$E2E_TMP/salida/febrero.csv" | tail -c +4)
expected_csv="$csv_header
50%2 menos;/l/50%2 menos.wav;1;0;0;0;12/02/2025;09:00:00;12/02/2025;09:00:00;12/02/2025 09:00:00;0;;siempre
a880;/l/a880.wav;2;0;0;0;03/02/2025;09:00:00;11/02/2025;09:00:00;10/02/2025 09:00:00, 11/02/2025 09:00:00;3;03/02/2025 09:00:00, 04/02/2025 09:00:00, 05/02/2025 09:00:00;siempre
\"$legend\""
[ "$csv" = "$expected_csv" ] || e2e_fail "the upgrade month's CSV is
$csv"
text=$(pdftotext -layout "$E2E_TMP/salida/febrero.pdf" - | tr -s ' ' | tr '\n' ' ')
for want in ' a880 2 0 3 0 03/02/2025 11/02/2025' ' 50%2 menos 1 0 0 0 12/02/2025 12/02/2025' \
  'Archivo: /l/50%2 menos.wav Programación: siempre Emisiones completas: 1' 'Registradas sin final por una versión anterior: 3' \
  '03/02/2025 09:00:00 04/02/2025 09:00:00 05/02/2025 09:00:00' "${legend:0:60}"; do
  grep -qF -- "$want" <<<"$text" || e2e_fail "the upgrade month's PDF has no '$want': $text"
done

# A month that is not AAAA-MM, and a month without its log.
(cd "$E2E_RUN" && "$E2E_PROGRAM" --informe 2025-13 >/dev/null 2>"$E2E_TMP/bad.err")
[ $? -eq 2 ] || e2e_fail "--informe 2025-13 did not end with status 2"
(cd "$E2E_RUN" && "$E2E_PROGRAM" --informe 2024-07 >/dev/null 2>"$E2E_TMP/none.err")
[ $? -eq 1 ] || e2e_fail "--informe of a month without a log did not end with status 1"
grep -q "No se puede leer el registro de emisiones: $E2E_RUN/registro-2024-07.csv: " "$E2E_TMP/none.err" ||
  e2e_fail "a month without a log says '$(cat "$E2E_TMP/none.err")'"

# The context menu: this month, the first one offered.
month=$(date +%Y-%m)
write_month "$E2E_RUN/registro-$month.csv" "$E2E_TMP/unused.csv"
e2e_write_list "$E2E_RUN/lista_2.dat" "/l/Oferta de verano.mp3"
e2e_fake_browser
e2e_start_player --no-audio
e2e_wait_gone "About" 12 || e2e_fail "the about window stayed"
e2e_click_at "$main" $(e2e_at main.ListView2 100 40) 3   # the right button on the announcement list
sleep 1
e2e_screenshot menu >/dev/null
xdotool key i   # the certificate, by its key
dialog=$(e2e_wait_window "Informe de emisiones" 10) || { e2e_screenshot no-dialog; e2e_fail "the month was not asked for"; }
e2e_screenshot month >/dev/null
e2e_key "$dialog" Return
e2e_wait_opened 1 20 || e2e_fail "the certificate was not opened"
opened=$(head -n 1 "$E2E_OPENED")
case "$opened" in
  "$E2E_RUN/informe-$month.pdf" | "file://$E2E_RUN/informe-$month.pdf") ;;
  *) e2e_fail "the desktop was asked to open '$opened'" ;;
esac
pdftotext "$E2E_RUN/informe-$month.pdf" - | grep -q 'Oferta de verano' || e2e_fail "the menu's PDF does not name the spot"
[ -z "$(e2e_windows "Tandemia")" ] || e2e_fail "an error box came with the certificate"
e2e_close_main "$main"
exit 0
