# The places of the windows' controls that the end-to-end scripts click, point
# at or picture, as the layout code makes them; tests/e2e/lib.sh and
# bench/bench_env.sh source it. The main window's places are read from the
# layout code's own table (shell/windows/main_window_places.h). The widget test
# E2eLayoutTest reads this file, makes every window and checks each line
# against the control it names, so a control moved in a window's layout code
# fails that test until it is moved here too.
#
# All places are in the window's client coordinates (left, top, width,
# height). Windows: main (TForm1), browser (TForm2 and TForm6 alike; AddButton
# is the track browser's SpeedButton1 and the announcement browser's
# SpeedButton2), settings (TForm3), about (TForm4), info (TForm5).
#
#   e2e_size  WINDOW WIDTH HEIGHT
#   e2e_place WINDOW CONTROL LEFT TOP WIDTH HEIGHT
#   e2e_rows  WINDOW CONTROL FIRST HEIGHT: rows HEIGHT pixels apart (a grid
#             line included), the first FIRST pixels below the control's top
#   e2e_point WINDOW NAME X Y CONTROL: a point where CONTROL takes the mouse

declare -gA E2E_PLACES=() E2E_ROWS=() E2E_POINTS=()
e2e_size() { E2E_PLACES[$1]="0 0 $2 $3"; }
e2e_place() { E2E_PLACES[$1.$2]="$3 $4 $5 $6"; }
e2e_rows() { E2E_ROWS[$1.$2]="$3 $4"; }
e2e_point() { E2E_POINTS[$1.$2]="$3 $4"; }

# e2e_places_from_table WINDOW SELF HEADER: the rows {"NAME", LEFT, TOP, WIDTH,
# HEIGHT} of a C++ table of places; the row named SELF is the window's size.
e2e_places_from_table() {
  local row='^[[:space:]]*\{"([A-Za-z0-9]+)",[[:space:]]*([0-9]+),[[:space:]]*([0-9]+),[[:space:]]*([0-9]+),[[:space:]]*([0-9]+)\},'
  local line rows=0
  [ -r "$3" ] || { echo "cannot read the table of places $3" >&2; return 1; }
  while IFS= read -r line; do
    [[ $line =~ $row ]] || continue
    rows=$((rows + 1))
    if [ "${BASH_REMATCH[1]}" = "$2" ]; then
      e2e_size "$1" "${BASH_REMATCH[4]}" "${BASH_REMATCH[5]}"
    else
      e2e_place "$1" "${BASH_REMATCH[@]:1}"
    fi
  done <"$3"
  [ "$rows" -gt 0 ] || { echo "no places in $3" >&2; return 1; }
}

# The main window and its controls: the layout code's own table of places.
e2e_places_from_table main Form1 "$(dirname "${BASH_SOURCE[0]}")/../../shell/windows/main_window_places.h" || return 1
e2e_rows  main ListView1                16  13   # below the frame and the header
e2e_place main ListView2        256 144 233 153  # the announcement list
e2e_rows  main ListView2                16  13
e2e_place main CheckBox1          8 304 145  17  # "Reproducir aleatóriamente"
e2e_point main banner           200  20 Image1        # the banner, where a drag starts
e2e_point main bare             470 420 Bevel1        # no control: a click only raises the window
e2e_point main random_mark       15 312 CheckBox1     # the check box's mark
# The right end of "Quitar locuciones", which a browser over the main window
# leaves free.
e2e_point main remove_spots_end 478 136 SpeedButton9

e2e_size  browser 402 253
e2e_place browser DirectoryListBox1   8  32 169 185  # the folders
e2e_rows  browser DirectoryListBox1         1  16
e2e_place browser FileListBox1      184   8 209 209  # the files
e2e_rows  browser FileListBox1              1  13
e2e_place browser AddButton           8 224 209  25  # "Cargar temas", "Cargar locuciones"
e2e_place browser BitBtn1           224 224 169  25  # "Terminar"

e2e_size  settings 329 199
# The fields lie on the page, which the page control's frame and tab bar move
# 2 pixels right and 24 down.
e2e_place settings SpinEdit3        202  40  49  22  # N
e2e_place settings SpinEdit4        130  72  49  22  # M
e2e_place settings Memo2              2 104 321  49  # the text under the fields
e2e_place settings Button1          224 168 105  25  # "Cerrar"
# On the second page, "Volumen", the same 2 and 24 pixels in.
e2e_place settings LevelBox          10  40 313  17  # "Igualar el volumen de temas y locuciones"
e2e_place settings LiftField        226  72  65  22  # the announcements' lift in dB

e2e_size  about 300 200
e2e_place about Image2                0   0 300  56  # the banner with the maker's address

e2e_size  info 529 257
e2e_place info Image1               376 112 130  40  # "Ver Horarios"
e2e_place info Image2               376 168 130  40  # "Pedidos Por Internet"
e2e_place info Button1              424 224  83  25  # "Cerrar"
# The right end of "Cerrar", which a browser over the main window leaves free.
e2e_point info close_end            494 236 Button1

# e2e_place_of WINDOW[.CONTROL]: prints LEFT TOP WIDTH HEIGHT.
e2e_place_of() {
  [ -n "${E2E_PLACES[$1]:-}" ] || { echo "no place \"$1\" in tests/e2e/layout.sh" >&2; return 1; }
  echo "${E2E_PLACES[$1]}"
}

# e2e_crop_of WINDOW.CONTROL: its place as ImageMagick's WIDTHxHEIGHT+LEFT+TOP.
e2e_crop_of() {
  local p
  p=($(e2e_place_of "$1"))
  echo "${p[2]}x${p[3]}+${p[0]}+${p[1]}"
}

# e2e_size_of WINDOW: prints WIDTH HEIGHT.
e2e_size_of() {
  local p
  p=($(e2e_place_of "$1"))
  echo "${p[2]} ${p[3]}"
}

# e2e_at WINDOW.CONTROL|WINDOW.POINT [DX DY]: prints the window point X Y of a
# named point, of the control's centre, or DX, DY from its top left corner.
e2e_at() {
  if [ -n "${E2E_POINTS[$1]:-}" ]; then
    echo "${E2E_POINTS[$1]}"
    return
  fi
  local p
  p=($(e2e_place_of "$1"))
  if [ $# -ge 3 ]; then
    echo "$((p[0] + $2)) $((p[1] + $3))"
  else
    echo "$((p[0] + p[2] / 2)) $((p[1] + p[3] / 2))"
  fi
}

# e2e_row_band WINDOW.CONTROL ROW: prints the TOP HEIGHT of row ROW (from 0)
# of a list, in window coordinates.
e2e_row_band() {
  local p r
  p=($(e2e_place_of "$1"))
  [ -n "${E2E_ROWS[$1]:-}" ] || { echo "no rows of \"$1\" in tests/e2e/layout.sh" >&2; return 1; }
  r=(${E2E_ROWS[$1]})
  echo "$((p[1] + r[0] + r[1] * $2)) ${r[1]}"
}

# e2e_row_at WINDOW.CONTROL ROW DX: prints the window point X Y in the middle
# of row ROW's height, DX from the list's left edge.
e2e_row_at() {
  local p band
  p=($(e2e_place_of "$1"))
  band=($(e2e_row_band "$1" "$2"))
  echo "$((p[0] + $3)) $((band[0] + band[1] / 2))"
}
