#!/usr/bin/env bash
# A new user's journey, end to end, through three runs in one start folder.
#
# Run 1, a first start in an empty folder (no settings saved yet): the about
# window lies on top and goes by itself; the user fills both lists through the
# two library browsers (entering the music folder from the start folder,
# selecting with a click and a Shift+click), sets N = 2 and M = 1, turns
# random order on and off, plays, stops and closes. With no settings file the
# breaks come only after minutes of play, so only tracks are heard.
# Run 2 finds everything as it was, plays again now in the saved-settings
# mode (track, track, announcement, ...), stops, removes a track after the
# question box and closes. Run 3 finds the lists and settings as run 2 left
# them, and its close writes the same bytes again.
#
# Under a window manager (TANDEMIA_E2E_WM=openbox) the same journey also
# checks what the manager could change: the about, browser, settings and
# information windows stay above the main window when it is clicked; "_"
# iconifies the main window with the open secondary windows, and restoring the
# main window brings them back; run 3 ends with the manager's close request on
# the main window instead of "X", which must save the same way.
#
# Every item is a tone of its own pitch; the private sound server's output is
# recorded and the order of the pitches is checked; the script follows the
# recording as it is made, so it stops while the item it wants last plays,
# long before the next one could start.
source "$(dirname "$0")/lib.sh"
e2e_init "${1:-}" python3
command -v xwininfo >/dev/null || e2e_fail "xwininfo is missing (Debian package x11-utils)"
command -v gst-launch-1.0 >/dev/null || e2e_fail "gst-launch-1.0 is missing (Debian package gstreamer1.0-tools)"

MAIN="Tandemia Reproductor multimedia"
TRACKS_BROWSER="Acceso a librerias de temas"
SPOTS_BROWSER="Acceso a librerias de locuciones"
SETTINGS="Configuración"
QUESTION="Atención"
INFO="Información $(e2e_build_setting TANDEMIA_VENDOR_PHONE '902 123 456')"

# ---------------------------------------------------------------- the music
music=$E2E_RUN/musica
mkdir -p "$music"
# tone FILE HZ TITLE: 1.5 s of sine with an ID3v1 trailer; an .mp3 name (any
# letter case) gets an MP3 made from the same sine.
tone() {
  local file=$1 wav=$1
  case "${1,,}" in *.mp3) wav=$E2E_TMP/$(basename "$1").wav ;; esac
  sox -q -n -r 44100 -c 2 -b 16 "$wav" synth 1.5 sine "$2" vol 0.5 || e2e_fail "sox could not make $wav"
  if [ "$wav" != "$file" ]; then
    gst-launch-1.0 -q filesrc location="$wav" ! wavparse ! audioconvert ! \
      lamemp3enc target=bitrate bitrate=128 cbr=true ! filesink location="$file" >/dev/null 2>&1 ||
      e2e_fail "no MP3 encoder (gstreamer1.0-plugins-ugly) for $file"
  fi
  printf 'TAG%-30s%-30s%-30s%-4s%-30s\x0c' "$3" 'Prueba' 'Tonos' '2024' '' >>"$file"
}
tone "$music/t1.wav" 440 'Tono uno'
tone "$music/t2.WAV" 550 'Tono dos'
tone "$music/t3.Mp3" 660 'Tono tres'
tone "$music/a1.MP3" 880 'Locucion uno'
tone "$music/a2.wav" 990 'Locucion dos'
echo "no es audio" >"$music/notas.txt"
T1=$music/t1.wav T2=$music/t2.WAV T3=$music/t3.Mp3 A1=$music/a1.MP3 A2=$music/a2.wav
PITCHES=(t1=440 t2=550 t3=660 a1=880 a2=990)

# ---------------------------------------------------------------- helpers
# shot NAME [WID]: a screenshot kept among the artefacts, pointer out of the way.
shot() {
  e2e_pointer_to 1010 750
  sleep 0.3
  e2e_screenshot "$@"
}

# look NAME: a picture of the main window to compare with another run's. A
# window manager makes the main window active, which draws the focus of the
# control that has it: the focus is taken away first, so that only what the
# runs left in the window differs.
look() {
  [ -z "$E2E_WM" ] || e2e_unfocus
  shot "$1" "$main"
}

# crop FROM TO X Y W H: the region of FROM (a window screenshot) as TO.
crop() {
  convert "$E2E_ARTIFACTS/$1.png" -crop "$5x$6+$3+$4" +repage "$E2E_ARTIFACTS/$2.png" ||
    e2e_fail "cannot crop $1"
}

# differing A B: number of pixels in which two artefact pictures differ.
differing() {
  local d
  d=$(compare -metric AE "$E2E_ARTIFACTS/$1.png" "$E2E_ARTIFACTS/$2.png" null: 2>&1)
  echo "${d%% *}"
}

# stays_above WID WHAT: WID lies above the main window, also once the main
# window has been clicked (at a point of it that no secondary window
# covers), which a window manager answers by raising it.
stays_above() {
  # A window manager lists a window it has just framed in its stacking a
  # little after the window appears.
  e2e_poll 20 e2e_above "$1" "$main" || {
    e2e_stacking >"$E2E_ARTIFACTS/stacking.txt"
    e2e_fail "$2 does not lie above the main window"
  }
  e2e_click_on "$main" main.bare
  sleep 0.3
  e2e_above "$1" "$main" || { shot "below-$2" >/dev/null; e2e_fail "$2 fell below the main window when it was clicked"; }
}

# heard FILE: the order of the pitches in a recording.
heard() {
  python3 "$E2E_LIB_DIR/heard_order.py" "$1" "${PITCHES[@]}" || e2e_fail "cannot analyse $1"
}

# silent FILE: the recording holds no sound (peak under 1 % of full scale).
silent() {
  python3 - "$1" <<'EOF'
import struct, sys, wave
with wave.open(sys.argv[1], "rb") as w:
    frames = w.readframes(w.getnframes())
samples = struct.unpack("<%dh" % (len(frames) // 2), frames)
peak = max((abs(s) for s in samples), default=0)
print(peak)
sys.exit(0 if peak < 328 else 1)
EOF
}

# expect_heard WHAT EXPECTED...: the heard order is exactly EXPECTED.
expect_heard() {
  local what=$1 got
  shift
  got=$(heard "$E2E_TMP/$what.wav")
  e2e_log "heard in $what: $got"
  [ "$got" = "$*" ] || {
    cp -f "$E2E_TMP/$what.wav" "$E2E_ARTIFACTS/"
    e2e_fail "$what: heard '$got', expected '$*'"
  }
}

start_run() {
  e2e_run_program
  main=$(e2e_wait_window "$MAIN" 20) || e2e_fail "the main window did not appear"
  read -r mx my _ _ <<<"$(e2e_geometry "$main")"
}

# open_window BUTTON NAME WINDOW: clicks a main-window button and waits for the
# window NAME (of the size of layout.sh's WINDOW), which must lie centred over
# the main window (where the window has the frame of a window manager, the
# settings window with it, the others with its corner at the client's place).
open_window() {
  e2e_click_on "$main" "main.$1"
  local wid where expected left right top bottom w h ww wh
  wid=$(e2e_wait_window "$2" 5) || { shot "no-window" >/dev/null; e2e_fail "no window \"$2\""; }
  sleep 0.3
  read -r left right top bottom <<<"$(e2e_frame_extents "$wid")"
  read -r w h <<<"$(e2e_size_of main)"
  read -r ww wh <<<"$(e2e_size_of "$3")"
  # The settings window is centred with its frame, the others by their
  # client area with the frame's corner there.
  [ "$3" = settings ] || right=$((-left)) bottom=$((-top))
  expected="$((mx + (w - ww - left - right) / 2 + left)) $((my + (h - wh - top - bottom) / 2 + top)) $ww $wh"
  where=$(e2e_geometry "$wid")
  if [ "$where" != "$expected" ]; then
    shot "misplaced" >/dev/null
    # What the program asked of the window manager, for the record.
    xprop -id "$wid" WM_NORMAL_HINTS _NET_FRAME_EXTENTS >"$E2E_ARTIFACTS/misplaced.hints" 2>&1
    e2e_fail "\"$2\" is at $where, expected $expected (centred over the main window)"
  fi
  echo "$wid"
}

# so_far NAME: the items heard so far in the recording NAME, on one line.
so_far() { tr '\n' ' ' <"$E2E_TMP/$1.items" | sed 's/ $//'; }

# _heard_enough NAME EXPECTED...: the items heard so far are EXPECTED, or no
# longer its beginning (the wait is over either way).
_heard_enough() {
  local name=$1 got want
  shift
  want="$*"
  got=$(so_far "$name")
  [ "$got" = "$want" ] && return 0
  [ -n "$got" ] && [ "${want#"$got "}" = "$want" ]
}

# play NAME ITEM...: presses REPRODUCIR while the sink is recorded, pictures
# the strip once the first item is heard and presses PARAR as soon as the
# last ITEM has sounded for 0.2 s, long before the next could start. A second
# recording then checks that the sound has stopped.
play() {
  local name=$1 peak listener
  shift
  audio_env_record "$E2E_TMP/$name.wav" || e2e_fail "the recording did not start"
  : >"$E2E_TMP/$name.items"
  python3 "$E2E_LIB_DIR/journey_listen.py" "$E2E_TMP/$name.wav" 60 "${PITCHES[@]}" \
    >"$E2E_TMP/$name.items" 2>"$E2E_TMP/$name-listen.log" &
  listener=$!
  e2e_click_on "$main" main.SpeedButton4   # REPRODUCIR
  e2e_poll 50 test -s "$E2E_TMP/$name.items" || e2e_fail "$name: nothing heard within 5 s of REPRODUCIR"
  e2e_screenshot "$name-playing" "$main" >/dev/null
  e2e_poll $((40 * $#)) _heard_enough "$name" "$@"
  e2e_click_on "$main" main.SpeedButton6   # PARAR
  sleep 0.5
  audio_env_stop_recording
  kill "$listener" 2>/dev/null
  wait "$listener" 2>/dev/null
  [ "$(so_far "$name")" = "$*" ] || {
    cp -f "$E2E_TMP/$name.wav" "$E2E_ARTIFACTS/"
    e2e_fail "$name: heard '$(so_far "$name")' before PARAR, expected '$*'"
  }
  audio_env_record "$E2E_TMP/$name-after.wav" || e2e_fail "the second recording did not start"
  sleep 2.5
  audio_env_stop_recording
  peak=$(silent "$E2E_TMP/$name-after.wav") || {
    cp -f "$E2E_TMP/$name-after.wav" "$E2E_ARTIFACTS/"
    e2e_fail "$name: sound goes on after PARAR (peak $peak)"
  }
  e2e_program_running || e2e_fail "the player ended while playing"
  shot "$name-stopped" "$main" >/dev/null

  # While playing: the strip in its colour with a text on it, and PARAR
  # enabled (it looks otherwise than when stopped).
  crop "$name-playing" "$name-strip" $(e2e_place_of main.PaintBox1)
  local top
  top=$(convert "$E2E_ARTIFACTS/$name-strip.png" -format %c histogram:info:- | sort -rn | head -n 1)
  case "$top" in
    *"(255,128,64)"* | *"(255,128,64,255)"*) ;;
    *) e2e_fail "$name: the strip's main colour is not RGB(255,128,64): $top" ;;
  esac
  [ "$(convert "$E2E_ARTIFACTS/$name-strip.png" -format %k info:)" -gt 1 ] ||
    e2e_fail "$name: the strip shows no text while a track plays"
  crop "$name-playing" "$name-stop-on" $(e2e_place_of main.SpeedButton6)
  crop "$name-stopped" "$name-stop-off" $(e2e_place_of main.SpeedButton6)
  [ "$(differing "$name-stop-on" "$name-stop-off")" != 0 ] ||
    e2e_fail "$name: PARAR looks the same while playing and after it was pressed"
}

# ================================================================ run 1
e2e_start_x
e2e_start_audio
start_run
shown=$EPOCHREALTIME
read -r w h <<<"$(e2e_size_of main)"
[ "$mx $my" = "$(((E2E_SCREEN_WIDTH - w) / 2)) $(((E2E_SCREEN_HEIGHT - h) / 2))" ] ||
  e2e_fail "the main window is at $mx $my, not centred on the desktop"
about=$(e2e_wait_window "About" 5) || e2e_fail "no about window at the first start"
read -r aw ah <<<"$(e2e_size_of about)"
[ "$(e2e_geometry "$about")" = "$(((E2E_SCREEN_WIDTH - aw) / 2)) $(((E2E_SCREEN_HEIGHT - ah) / 2)) $aw $ah" ] ||
  e2e_fail "the about window is at $(e2e_geometry "$about"), not centred on the desktop"
shot run1-start >/dev/null
stays_above "$about" "the about window"
# It hides itself 7 s after it was made, shortly before the main window showed.
sleep "$(awk -v since="$shown" -v now="$EPOCHREALTIME" 'BEGIN { w = since + 5 - now; print (w > 0 ? w : 0) }')"
[ -n "$(e2e_windows "About")" ] || e2e_fail "the about window went less than 5 s after the start"
e2e_wait_gone "About" 5 || e2e_fail "the about window was still there 10 s after the start"
for f in config.ini lista_1.dat lista_2.dat; do
  [ -e "$E2E_RUN/$f" ] && e2e_fail "$f exists before the first close"
done

# Into the music folder: the directory list shows the start folder's path, one
# row per folder from the root down, then its subfolders.
IFS=/ read -r -a parts <<<"${E2E_RUN#/}"
music_row=$((${#parts[@]} + 1))

# enter_music WID: double-clicks the music folder in the directory list.
enter_music() {
  e2e_double_click_at "$1" $(e2e_row_at browser.DirectoryListBox1 "$music_row" 40)
  sleep 0.5
}

# take_rows WID FIRST LAST ADD-CAPTION: selects FIRST with a click and LAST with
# Shift+click in the file list, loads them and hides the browser.
take_rows() {
  e2e_file_click "$1" "$2"
  e2e_file_click "$1" "$3" shift
  shot "$4-selected" "$1" >/dev/null
  e2e_click_on "$1" browser.AddButton   # Cargar ...
  sleep 0.3
  e2e_click_on "$1" browser.BitBtn1   # Terminar
}

# The track browser lists a1.MP3 a2.wav t1.wav t2.WAV t3.Mp3 (not notas.txt):
# the tracks are the last three.
tracks=$(open_window SpeedButton3 "$TRACKS_BROWSER" browser) || exit 1
shot track-browser-start "$tracks" >/dev/null
stays_above "$tracks" "the track browser"
enter_music "$tracks"
take_rows "$tracks" 2 4 tracks
e2e_wait_gone "$TRACKS_BROWSER" 5 || e2e_fail "\"Terminar\" did not hide the track browser"

spots=$(open_window SpeedButton8 "$SPOTS_BROWSER" browser) || exit 1
stays_above "$spots" "the announcement browser"
enter_music "$spots"
take_rows "$spots" 0 1 spots
e2e_wait_gone "$SPOTS_BROWSER" 5 || e2e_fail "\"Terminar\" did not hide the announcement browser"
shot run1-filled "$main" >/dev/null

# Settings: N = 2 and M = 1, typed over the selected text. M is typed as 0,
# which the field keeps until "Cerrar" takes the focus and brings it up to 1
# (the close writes the value unclamped, so a missed clamp shows as a 0).
settings=$(open_window SpeedButton7 "$SETTINGS" settings) || exit 1
shot settings-start "$settings" >/dev/null
stays_above "$settings" "the settings window"
type_value() {  # WID FIELD VALUE: the field gets VALUE
  e2e_click_on "$1" "settings.$2" 17 11
  sleep 0.2
  xdotool key ctrl+a
  xdotool type --delay 60 "$3"
  sleep 0.2
}
type_value "$settings" SpinEdit3 2   # N
type_value "$settings" SpinEdit4 0   # M
shot settings-typed "$settings" >/dev/null
e2e_click_on "$settings" settings.Button1   # Cerrar
e2e_wait_gone "$SETTINGS" 5 || e2e_fail "\"Cerrar\" did not hide the settings window"

# Random order on, then off again: the box looks checked, then as at first.
shot box-0 "$main" >/dev/null
for n in 1 2; do
  e2e_click_on "$main" main.random_mark   # Reproducir aleatóriamente
  sleep 0.3
  shot "box-$n" "$main" >/dev/null
done
for n in 0 1 2; do crop "box-$n" "box-$n-crop" $(e2e_place_of main.CheckBox1); done
[ "$(differing box-0-crop box-1-crop)" != 0 ] || e2e_fail "\"Reproducir aleatóriamente\" did not change when clicked"
[ "$(differing box-0-crop box-2-crop)" = 0 ] || e2e_fail "\"Reproducir aleatóriamente\" clicked twice does not look unchecked"

# No settings were found at this start, so breaks come only after minutes of
# play: the tracks follow one another in list order.
play run1 t1 t2 t3
expect_heard run1 t1 t2 t3

# The settings window opens again where it was, with the values it took.
settings=$(open_window SpeedButton7 "$SETTINGS" settings) || exit 1
e2e_click_on "$settings" settings.Memo2   # the keyboard off N, which a first show gives it
sleep 0.3
shot run1-settings "$settings" >/dev/null
e2e_click_on "$settings" settings.Button1   # Cerrar
e2e_wait_gone "$SETTINGS" 5 || e2e_fail "\"Cerrar\" did not hide the settings window"
look run1-end >/dev/null
e2e_close_main "$main"

# Both markers of the play are saved: t1 and t2 played, t3 started last and
# shows its duration; Play cleared the announcements and none has started.
e2e_expect_file_bytes "$E2E_RUN/config.ini" '1\r\n1\r\n1\r\n2\r\n1\r\n0\r\n'
e2e_expect_file_bytes "$E2E_RUN/lista_1.dat" " \r\n$T1\r\n \r\n$T2\r\n00:01\r\n$T3\r\n"
e2e_expect_file_bytes "$E2E_RUN/lista_2.dat" "\r\n$A1\r\n\r\n$A2\r\n"

# ================================================================ run 2
# same_look RUN-A RUN-B WHAT X Y W H: a region of two screenshots is the same.
# The settings window's fields: all of it above the text under them.
read -r _ memo_top _ _ <<<"$(e2e_place_of settings.Memo2)"
read -r sw _ <<<"$(e2e_size_of settings)"
SETTINGS_FIELDS=(0 0 "$sw" "$memo_top")
same_look() {
  crop "$1" "$1-$3" "$4" "$5" "$6" "$7"
  crop "$2" "$2-$3" "$4" "$5" "$6" "$7"
  local d
  d=$(differing "$1-$3" "$2-$3")
  [ "$d" = 0 ] || e2e_fail "$3 differs in $d pixels from how it was left (see $2-$3.png and $1-$3.png)"
}

start_run
[ -z "$(e2e_windows "About")" ] || e2e_wait_gone "About" 12 || e2e_fail "the about window stayed"
sleep 0.5  # the state is loaded at the first 100 ms tick
look run2-start >/dev/null
same_look run1-end run2-start track-list $(e2e_place_of main.ListView1)
same_look run1-end run2-start announcement-list $(e2e_place_of main.ListView2)
same_look run1-end run2-start random-box $(e2e_place_of main.CheckBox1)
settings=$(open_window SpeedButton7 "$SETTINGS" settings) || exit 1
e2e_click_on "$settings" settings.Memo2   # the keyboard off N, which a first show gives it
sleep 0.3
shot run2-settings "$settings" >/dev/null
same_look run1-settings run2-settings settings-fields "${SETTINGS_FIELDS[@]}"
e2e_click_on "$settings" settings.Button1   # Cerrar
e2e_wait_gone "$SETTINGS" 5 || e2e_fail "\"Cerrar\" did not hide the settings window"

# Now with saved settings, a break of one announcement after every two tracks.
play run2 t1 t2 a1 t3 t1 a2
expect_heard run2 t1 t2 a1 t3 t1 a2

# Remove t2: a click on its row, "Quitar temas", and Return for the default "Sí".
# The click goes to the "Duración" cell: one on a path cell scrolls the list
# sideways to show it.
e2e_click_at "$main" $(e2e_row_at main.ListView1 1 30)
sleep 0.3
shot run2-selected "$main" >/dev/null
e2e_click_on "$main" main.SpeedButton5   # Quitar temas
question=$(e2e_wait_window "$QUESTION" 5) || { shot no-question >/dev/null; e2e_fail "no question box \"$QUESTION\""; }
shot question "$question" >/dev/null
e2e_key "$question" Return
e2e_wait_gone "$QUESTION" 5 || e2e_fail "Return did not answer the question box"
sleep 0.3
look run2-end >/dev/null
e2e_close_main "$main"

# The removal cleared the remaining tracks' markers. Of the announcements, a1
# played and a2 started last: its duration stays with it.
e2e_expect_file_bytes "$E2E_RUN/config.ini" '1\r\n1\r\n1\r\n2\r\n1\r\n0\r\n'
e2e_expect_file_bytes "$E2E_RUN/lista_1.dat" "\r\n$T1\r\n\r\n$T3\r\n"
e2e_expect_file_bytes "$E2E_RUN/lista_2.dat" " \r\n$A1\r\n00:01\r\n$A2\r\n"
mkdir -p "$E2E_TMP/run2-files"
cp "$E2E_RUN"/config.ini "$E2E_RUN"/lista_?.dat "$E2E_TMP/run2-files/"

# ================================================================ run 3
# Everything as run 2 left it, and a close that writes the same bytes again.
start_run
[ -z "$(e2e_windows "About")" ] || e2e_wait_gone "About" 12 || e2e_fail "the about window stayed"
sleep 0.5
look run3-start >/dev/null
same_look run2-end run3-start track-list $(e2e_place_of main.ListView1)
same_look run2-end run3-start announcement-list $(e2e_place_of main.ListView2)
same_look run2-end run3-start random-box $(e2e_place_of main.CheckBox1)
settings=$(open_window SpeedButton7 "$SETTINGS" settings) || exit 1
e2e_click_on "$settings" settings.Memo2   # the keyboard off N, which a first show gives it
sleep 0.3
shot run3-settings "$settings" >/dev/null
same_look run1-settings run3-settings settings-fields "${SETTINGS_FIELDS[@]}"
e2e_click_on "$settings" settings.Button1   # Cerrar
e2e_wait_gone "$SETTINGS" 5 || e2e_fail "\"Cerrar\" did not hide the settings window"

# The track browser and the information window (centred on the desktop) lie
# above the main window.
tracks=$(open_window SpeedButton3 "$TRACKS_BROWSER" browser) || exit 1
e2e_click_on "$main" main.SpeedButton10   # Pulse Aquí para mas información
info=$(e2e_wait_window "$INFO" 5) || e2e_fail "the information window did not open"
read -r left _ top _ <<<"$(e2e_frame_extents "$info")"
read -r iw ih <<<"$(e2e_size_of info)"
[ "$(e2e_geometry "$info")" = "$(((E2E_SCREEN_WIDTH - iw) / 2 + left)) $(((E2E_SCREEN_HEIGHT - ih) / 2 + top)) $iw $ih" ] ||
  e2e_fail "the information window is at $(e2e_geometry "$info"), not centred on the desktop"
stays_above "$info" "the information window"

# _viewable WID...: every window is on the screen; _hidden: none is.
_viewable() { local w; for w; do [ "$(e2e_map_state "$w")" = IsViewable ] || return 1; done; }
_hidden() { local w; for w; do [ "$(e2e_map_state "$w")" != IsViewable ] || return 1; done; }
if [ -n "$E2E_WM" ]; then
  # "_" takes the main window and the open secondary windows off the screen;
  # the main window restored (as a task bar does) brings them back above it.
  e2e_click_on "$main" main.SpeedButton2   # _
  e2e_poll 50 _hidden "$main" "$info" "$tracks" || { shot minimised >/dev/null; e2e_fail "\"_\" left windows on the screen"; }
  e2e_iconic "$main" || e2e_fail "\"_\" did not iconify the main window"
  e2e_program_running || e2e_fail "the player ended when minimised"
  wmctrl -i -a "$main"
  e2e_poll 50 _viewable "$main" "$info" "$tracks" || { shot restored >/dev/null; e2e_fail "restoring the main window did not bring back the windows that were open"; }
  e2e_above "$info" "$main" || e2e_fail "the information window came back below the main window"
  e2e_above "$tracks" "$main" || e2e_fail "the track browser came back below the main window"
  shot run3-restored >/dev/null
fi
# "Cerrar" at its right end, which the browser (now maybe above) leaves free.
e2e_click_on "$info" info.close_end   # Cerrar
e2e_wait_gone "$INFO" 5 || e2e_fail "\"Cerrar\" did not hide the information window"
e2e_click_on "$tracks" browser.BitBtn1   # Terminar
e2e_wait_gone "$TRACKS_BROWSER" 5 || e2e_fail "\"Terminar\" did not hide the track browser"

if [ -n "$E2E_WM" ]; then
  # The window manager's close request (its title bar's close, Alt+F4): saved
  # as "X" saves.
  wmctrl -i -c "$main"
  e2e_wait_exit 10 || e2e_fail "the player did not end within 10 s of the window manager's close request"
  [ "$E2E_STATUS" -eq 0 ] || e2e_fail "the player ended with status $E2E_STATUS after the close request"
else
  e2e_close_main "$main"
fi
for f in config.ini lista_1.dat lista_2.dat; do
  cmp -s "$E2E_TMP/run2-files/$f" "$E2E_RUN/$f" || {
    cp -f "$E2E_RUN/$f" "$E2E_ARTIFACTS/run3-$f"
    cp -f "$E2E_TMP/run2-files/$f" "$E2E_ARTIFACTS/run2-$f"
    e2e_fail "$f changed between the close of run 2 and the close of run 3"
  }
done

exit 0
