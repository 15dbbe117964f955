#!/usr/bin/env bash
# What a screen reader finds, read through AT-SPI as one reads it: every
# control of the main window has its Spanish name and its role, and the
# now-playing strip (a label) names the track that plays, its name following
# each new track. The focus is told too (the track list holds it at the
# start). The settings window's controls are named too: N and M are spin
# buttons with their values, N holds the focus as the window opens and the
# page tabs do not; the browsers' drive box is "Unidad"; the scheduling
# window's dates, times and weekdays have their names. The trees are
# printed (and kept as *-tree.txt among the artefacts with
# TANDEMIA_E2E_KEEP=1).
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}"

main_name="Tandemia Reproductor multimedia"
media=$E2E_TMP/media
mkdir -p "$media"
e2e_tone "$media/t1.wav" 6 440 'Tono uno'
e2e_tone "$media/t2.wav" 30 620 'Tono dos'
e2e_write_config "$E2E_RUN/config.ini" 5 2 0
e2e_write_list "$E2E_RUN/lista_1.dat" "$media/t1.wav" "$media/t2.wav"
e2e_tone "$media/a1.wav" 1 880 ''
e2e_write_list "$E2E_RUN/lista_2.dat" "$media/a1.wav"

e2e_start_x
e2e_start_accessibility
e2e_start_audio
e2e_start_player
e2e_wait_gone "About" 12 || e2e_fail "the about window stayed"

tree() { /usr/bin/python3 "$E2E_LIB_DIR/atspi_tree.py" Tandemia "$@"; }
# The keyboard in the main window: the track list holds the focus.
xdotool windowfocus --sync "$main" 2>/dev/null || xdotool windowfocus "$main"
sleep 0.5

expected=(
  "push button=Minimizar" "push button=Cerrar"
  "push button=Agregar temas" "push button=Agregar locución" "push button=Configuración"
  "push button=Quitar temas" "push button=Quitar locuciones"
  "table=Lista de temas principales" "table=Lista de locuciones"
  "check box=Reproducir aleatoriamente"
  "push button=Reproducir" "push button=Parar"
  "push button=Más información" "push button=Ayuda"
  "label=Estás escuchando"
  "label=Tandemia v 2.50"
)
tree "$main_name" 15 "${expected[@]}" >"$E2E_ARTIFACTS/main-window-tree.txt" 2>"$E2E_TMP/tree.err" || {
  cat "$E2E_ARTIFACTS/main-window-tree.txt" "$E2E_TMP/tree.err" >&2
  e2e_fail "the main window's tree lacks controls"
}
echo "--- the main window as AT-SPI shows it ---" >&2
cat "$E2E_ARTIFACTS/main-window-tree.txt" >&2
grep -q '^  table "Lista de temas principales" \[focusable, focused' "$E2E_ARTIFACTS/main-window-tree.txt" ||
  e2e_fail "the track list is not told as focused"
# No control is left without a name.
unnamed=$(grep -E '^ +(push button|check box|table) ""' "$E2E_ARTIFACTS/main-window-tree.txt")
[ -z "$unnamed" ] || e2e_fail "controls without a name: $unnamed"

# Playing: the strip names the track, then the next one.
e2e_click_on "$main" main.SpeedButton4   # REPRODUCIR
strip_names() {  # WANTED WHICH
  tree "$main_name" 10 "label=Estás escuchando: $1*" >"$E2E_TMP/tree.txt" 2>"$E2E_TMP/tree.err" ||
    e2e_fail "the strip does not name the $2 track; it says: $(grep 'label "Estás' "$E2E_TMP/tree.txt")"
}
strip_names "Título: Tono uno - Artista: Prueba" first
strip_names "Título: Tono dos - Artista: Prueba" second
e2e_click_on "$main" main.SpeedButton6   # PARAR

# The settings window.
e2e_click_on "$main" main.SpeedButton7   # Configuración
settings=$(e2e_wait_window "Configuración" 5) || e2e_fail "the settings window did not open"
settings_tree() {  # [ROLE=NAME...]: read into $settings_file
  tree "Configuración" 10 "spin button=Temas entre dos cortes" "spin button=Locuciones en cada corte" \
    "push button=Cerrar" "page tab=Principal" "page tab=Volumen" "push button=Aumentar" "push button=Disminuir" \
    "page tab=Horario" "check box=Seguir el horario de la tienda" "text=Horario del lunes" \
    "text=Horario del domingo" "page tab=Cadena" "text=Carpeta central" \
    "push button=Elegir la carpeta central" "text=Nombre de la tienda" "$@" >"$settings_file" 2>"$E2E_TMP/tree.err" ||
    e2e_fail "the settings window's tree lacks controls: $(cat "$E2E_TMP/tree.err")"
}
settings_file=$E2E_ARTIFACTS/settings-tree.txt
settings_tree
echo "--- the settings window as AT-SPI shows it ---" >&2
cat "$E2E_ARTIFACTS/settings-tree.txt" >&2
unnamed=$(grep -E '^ +(push button|text|spin button|check box) ""' "$E2E_ARTIFACTS/settings-tree.txt")
[ -z "$unnamed" ] || e2e_fail "controls of the settings window without a name: $unnamed"
grep -qE '^ +spin button "Temas entre dos cortes" \[focusable, focused, enabled\] = 5$' "$E2E_ARTIFACTS/settings-tree.txt" ||
  e2e_fail "N is not told as a focused spin button of 5: $(grep 'Temas entre' "$E2E_ARTIFACTS/settings-tree.txt")"
grep -qE '^ +spin button "Locuciones en cada corte" \[focusable, enabled\] = 2$' "$E2E_ARTIFACTS/settings-tree.txt" ||
  e2e_fail "M is not told as a spin button of 2: $(grep 'Locuciones en' "$E2E_ARTIFACTS/settings-tree.txt")"
focused=$(grep -c 'focused' "$E2E_ARTIFACTS/settings-tree.txt")
[ "$focused" = 1 ] || e2e_fail "the settings window tells $focused controls as focused: $(grep focused "$E2E_ARTIFACTS/settings-tree.txt")"
# Up steps N, and the value told follows.
e2e_key "$settings" Up
settings_file=$E2E_ARTIFACTS/settings-stepped-tree.txt
stepped() { settings_tree && grep -qE '^ +spin button "Temas entre dos cortes" .* = 6$' "$settings_file"; }
e2e_poll 30 stepped || e2e_fail "N stepped with Up is told as: $(grep 'Temas entre' "$settings_file")"
e2e_key "$settings" Escape
e2e_wait_gone "Configuración" 5 || e2e_fail "Escape did not close the settings window"

# The track browser's lists and its drive box.
browser_name="Acceso a librerias de temas"
e2e_click_on "$main" main.SpeedButton3   # Agregar temas
browser=$(e2e_wait_window "$browser_name" 5) || e2e_fail "the track browser did not open"
tree "$browser_name" 10 "combo box=Unidad" "list=Carpetas" "list=Archivos" "push button=Cargar temas" \
  "push button=Terminar" >"$E2E_ARTIFACTS/browser-tree.txt" 2>"$E2E_TMP/tree.err" || {
  cat "$E2E_ARTIFACTS/browser-tree.txt" >&2
  e2e_fail "the track browser's tree lacks controls: $(cat "$E2E_TMP/tree.err")"
}
e2e_key "$browser" Escape
e2e_wait_gone "$browser_name" 5 || e2e_fail "Escape did not close the track browser"

# The scheduling window, from the announcement list's keys.
schedule_name="Programación de la locución"
e2e_click_at "$main" $(e2e_row_at main.ListView2 0 100)
sleep 0.3
e2e_key "$main" shift+F10
sleep 0.5
xdotool key p
schedule=$(e2e_wait_window "$schedule_name" 5) || e2e_fail "Programar… opened no window"
tree "$schedule_name" 10 "check box=Siempre (sin límites de fecha, día ni hora)" "check box=Desde" \
  "check box=Hasta" "spin button=Primer día" "spin button=Último día" "check box=lunes" "check box=domingo" \
  "list=Horas" "spin button=Hora de inicio" "spin button=Hora de fin" "push button=Añadir" "push button=Quitar" \
  "push button=Aceptar" "push button=Cancelar" >"$E2E_ARTIFACTS/schedule-tree.txt" 2>"$E2E_TMP/tree.err" || {
  cat "$E2E_ARTIFACTS/schedule-tree.txt" >&2
  e2e_fail "the scheduling window's tree lacks controls: $(cat "$E2E_TMP/tree.err")"
}
unnamed=$(grep -E '^ +(push button|text|spin button|check box|list) ""' "$E2E_ARTIFACTS/schedule-tree.txt")
[ -z "$unnamed" ] || e2e_fail "controls of the scheduling window without a name: $unnamed"
e2e_key "$schedule" Escape
e2e_wait_gone "$schedule_name" 5 || e2e_fail "Escape did not close the scheduling window"

e2e_close_main "$main"
[ "${TANDEMIA_E2E_KEEP:-0}" = 1 ] || rm -f "$E2E_ARTIFACTS"/*-tree.txt
exit 0
