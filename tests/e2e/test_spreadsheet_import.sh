#!/usr/bin/env bash
# The log of a real run and the certificate's CSV, opened in LibreOffice Calc
# with the import options that the help page tells the shop owner to pick
# (Unicode UTF-8, Español (España), separated by semicolon only, text
# delimiter ", detect special numbers), converted headless: one cell a field,
# the accents whole, the dates and times as dates and times (5 March, not
# 3 May), the seconds and the counts as numbers, and a quoted field that
# holds a ";" in one cell. Spots named like formulas ("=1+2.wav",
# "=HYPERLINK(...).wav", "@campaña.wav") and a track whose ID3v1 title is
# "=1+2" give text cells, with the "'" before them, and no formula in either
# file; the certificate names and counts them as they are. Skipped (77) where
# LibreOffice is not installed.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"
command -v soffice >/dev/null || e2e_skip "soffice is missing (Debian package libreoffice-calc-nogui)"

# The options of the help page: 59 = ";", 34 = '"', 76 = UTF-8, from line 1,
# 3082 = Spanish (Spain), quoted fields not forced to text, special numbers.
OPTIONS='59,34,76,1,,3082,false,true'

media=$E2E_TMP/media
mkdir -p "$media/Música"
e2e_tone "$media/Música/uno;dos.wav" 1 440 $'Canci\xf3n'   # an ID3v1 tag: Windows-1252
e2e_tone "$media/Música/=1+2.wav" 1 660 '=1+2'
spots=(oferta '=1+2' '=HYPERLINK("http:x";"y")' '@campaña')
for s in "${spots[@]}"; do [ -f "$media/Música/$s.wav" ] || e2e_tone "$media/Música/$s.wav" 1 880 'x'; done
e2e_write_config "$E2E_RUN/config.ini" 1 4 0
e2e_write_list "$E2E_RUN/lista_1.dat" "$media/Música/uno;dos.wav" "$media/Música/=1+2.wav"
spots=("${spots[@]/%/.wav}")
e2e_write_list "$E2E_RUN/lista_2.dat" "${spots[@]/#/$media/Música/}"
log_lines() { cat "$E2E_RUN"/registro-*.csv 2>/dev/null | grep -c ''; }
# Each spot, and the track titled "=1+2", has played in full.
_enough() { [ "$(cat "$E2E_RUN"/registro-*.csv 2>/dev/null | grep -c ';fin;[0-9]*;completo')" -ge 7 ]; }

e2e_start_player --reproducir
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
no_formulas() {  # CSV (converted already): no cell of it is a formula
  local fods=$E2E_TMP/calc/$(basename "$1" .csv).fods
  ! grep -o 'table:formula="[^"]*"' "$fods" >"$E2E_TMP/formulas.txt" ||
    e2e_fail "$(basename "$1") holds formulas in Calc: $(head -n 3 "$E2E_TMP/formulas.txt")"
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
  known=0
  for f in "uno;dos.wav" "=1+2.wav" "${spots[@]}"; do [ "${c[3]}" = "string:$media/Música/$f" ] && known=1; done
  [ "$known" = 1 ] || e2e_fail "row $n: the path cell is ${c[3]}"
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
echo "$cells" | grep -q $'\tstring:\'=1+2\tstring:Prueba\t' ||
  e2e_fail "the title \"=1+2\" is no text cell: $(echo "$cells" | grep '=1+2.wav' | head -n 1)"
no_formulas "$log"

cells=$(convert "$E2E_RUN/informe-$month.csv")
no_formulas "$E2E_RUN/informe-$month.csv"
e2e_log "the certificate in Calc: $(echo "$cells" | tr '\t\n' ' |')"
cp -f <(echo "$cells") "$E2E_ARTIFACTS/report-cells.txt"
[ "$(echo "$cells" | head -n 1 | cut -f1,5,9)" = $'string:locución\tstring:sin final registrado\tstring:última fecha' ] ||
  e2e_fail "the certificate's header cells are: $(echo "$cells" | head -n 1)"
# Sorted by name: "'" before "=" before "@" before letters; each spot's
# name and path whole, behind the "'" where it begins like a formula.
expected=("'=1+2" "'=HYPERLINK(\"http:x\";\"y\")" "'@campaña" oferta)
[ "$(echo "$cells" | tail -n +2 | wc -l)" -eq 4 ] || e2e_fail "the certificate has not one row per spot"
for i in 0 1 2 3; do
  IFS=$'\t' read -r -a c <<<"$(echo "$cells" | sed -n "$((i + 2))p")"
  [ "${c[0]}" = "string:${expected[$i]}" ] || e2e_fail "row $((i + 1)): the name cell is ${c[0]}"
  [ "${c[1]}" = "string:$media/Música/${expected[$i]#\'}.wav" ] || e2e_fail "row $((i + 1)): the path cell is ${c[1]}"
  [[ "${c[2]}" =~ ^float:[1-9][0-9]*$ ]] || e2e_fail "row $((i + 1)): the count of plays in full is ${c[2]}"
  [[ "${c[6]}" =~ ^date:[0-9]{4}-[0-9]{2}-[0-9]{2}$ ]] && [[ "${c[7]}" =~ ^time:PT ]] ||
    e2e_fail "row $((i + 1)): the first play is ${c[6]} ${c[7]}"
done
exit 0
