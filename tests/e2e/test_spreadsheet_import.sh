#!/usr/bin/env bash
# The log of a real run and the certificate's CSV, opened in LibreOffice Calc
# with the import options that the help page tells the shop owner to pick
# (Unicode UTF-8, Español (España), separated by semicolon only, text
# delimiter ", detect special numbers), converted headless: one cell a field,
# the accents whole, the dates and times as dates and times (5 March, not
# 3 May), the seconds and the counts as numbers, and a quoted field that
# holds a ";" in one cell. Skipped (77) where LibreOffice is not installed.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"
command -v soffice >/dev/null || e2e_skip "soffice is missing (Debian package libreoffice-calc-nogui)"

# The options of the help page: 59 = ";", 34 = '"', 76 = UTF-8, from line 1,
# 3082 = Spanish (Spain), quoted fields not forced to text, special numbers.
OPTIONS='59,34,76,1,,3082,false,true'

media=$E2E_TMP/media
mkdir -p "$media/Música"
e2e_tone "$media/Música/uno;dos.wav" 1 440 $'Canci\xf3n'   # an ID3v1 tag: Windows-1252
e2e_tone "$media/Música/oferta.wav" 1 880 'x'
e2e_write_config "$E2E_RUN/config.ini" 1 1 0
e2e_write_list "$E2E_RUN/lista_1.dat" "$media/Música/uno;dos.wav"
e2e_write_list "$E2E_RUN/lista_2.dat" "$media/Música/oferta.wav"
log_lines() { cat "$E2E_RUN"/registro-*.csv 2>/dev/null | grep -c ''; }
_enough() { [ "$(log_lines)" -ge 6 ]; }

e2e_start_x
e2e_start_audio
e2e_run_program --reproducir
main=$(e2e_wait_window "Tandemia Reproductor multimedia" 20) || e2e_fail "the main window did not appear"
e2e_poll 300 _enough || e2e_fail "the log holds $(log_lines) lines"
e2e_close_main "$main"
log=$(ls "$E2E_RUN"/registro-*.csv | head -n 1)
month=$(basename "$log" .csv)
month=${month#registro-}
(cd "$E2E_RUN" && "$E2E_PROGRAM" --informe "$month" >/dev/null 2>"$E2E_TMP/report.err") ||
  e2e_fail "--informe failed: $(cat "$E2E_TMP/report.err")"
cp -f "$log" "$E2E_RUN/informe-$month.csv" "$E2E_ARTIFACTS/"

convert() {  # CSV: its cells, one row a line
  local out=$E2E_TMP/calc
  mkdir -p "$out"
  timeout 120 soffice --headless --norestore -env:UserInstallation="file://$E2E_TMP/lo-profile" \
    --infilter="CSV:$OPTIONS" --convert-to fods --outdir "$out" "$1" >"$E2E_TMP/soffice.log" 2>&1 ||
    e2e_fail "LibreOffice could not convert $1: $(cat "$E2E_TMP/soffice.log")"
  python3 "$E2E_LIB_DIR/spreadsheet_cells.py" "$out/$(basename "$1" .csv).fods"
}

cells=$(convert "$log")
e2e_log "the log in Calc: $(echo "$cells" | head -n 3 | tr '\t\n' ' |')"
cp -f <(echo "$cells") "$E2E_ARTIFACTS/log-cells.txt"
[ "$(echo "$cells" | head -n 1)" = $'string:fecha\tstring:hora\tstring:lista\tstring:archivo\tstring:título\tstring:artista\tstring:resultado\tstring:segundos\tstring:final' ] ||
  e2e_fail "the header's cells are: $(echo "$cells" | head -n 1)"
n=0
while IFS= read -r line; do
  n=$((n + 1))
  IFS=$'\t' read -r -a c <<<"$line"
  raw=$(tail -n +$((n + 1)) "$log" | head -n 1 | tr -d '\r')
  day=${raw%%;*}
  [ "${c[0]}" = "date:${day:6:4}-${day:3:2}-${day:0:2}" ] || e2e_fail "row $n: the date is ${c[0]}, the line '$raw'"
  [[ "${c[1]}" =~ ^time:PT[0-9]{2}H[0-9]{2}M[0-9]{2}S$ ]] || e2e_fail "row $n: the time is ${c[1]}"
  [ "${c[3]}" = "string:$media/Música/uno;dos.wav" ] || [ "${c[3]}" = "string:$media/Música/oferta.wav" ] ||
    e2e_fail "row $n: the path cell is ${c[3]}"
  case "${c[6]}" in
    string:emitido) [ "${#c[@]}" -eq 7 ] || e2e_fail "row $n: a start has end cells: $line" ;;
    string:fin | string:cierre)
      [[ "${c[7]}" =~ ^float:[0-9]+$ ]] || e2e_fail "row $n: the seconds are ${c[7]}"
      [[ "${c[8]}" =~ ^string:(completo|interrumpido)$ ]] || e2e_fail "row $n: the end is ${c[8]}" ;;
    *) e2e_fail "row $n: the result is ${c[6]}" ;;
  esac
done < <(echo "$cells" | tail -n +2)
echo "$cells" | grep -q $'string:locución\t' || e2e_fail "no cell reads 'locución'"
echo "$cells" | grep -q $'\tstring:Canción\t' || e2e_fail "no cell reads 'Canción'"

cells=$(convert "$E2E_RUN/informe-$month.csv")
e2e_log "the certificate in Calc: $(echo "$cells" | tr '\t\n' ' |')"
cp -f <(echo "$cells") "$E2E_ARTIFACTS/report-cells.txt"
row=$(echo "$cells" | sed -n 2p)
IFS=$'\t' read -r -a c <<<"$row"
[ "$(echo "$cells" | head -n 1 | cut -f1,5,9)" = $'string:locución\tstring:sin final registrado\tstring:última fecha' ] ||
  e2e_fail "the certificate's header cells are: $(echo "$cells" | head -n 1)"
[ "${c[0]}" = "string:oferta" ] || e2e_fail "the name cell is ${c[0]}"
[[ "${c[2]}" =~ ^float:[1-9][0-9]*$ ]] || e2e_fail "the count of plays in full is ${c[2]}"
[[ "${c[6]}" =~ ^date:[0-9]{4}-[0-9]{2}-[0-9]{2}$ ]] && [[ "${c[7]}" =~ ^time:PT ]] ||
  e2e_fail "the first play is ${c[6]} ${c[7]}"
exit 0
