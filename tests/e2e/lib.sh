#!/usr/bin/env bash
# Helpers for the end-to-end scripts: the built player under a private Xvfb
# display and a private PulseAudio server, driven with xdotool.
#
#   source "$(dirname "$0")/lib.sh"
#   e2e_init "${1:-}" python3   # checks the program and the tools named, makes
#                               # the folders, sets the trap and set -uo pipefail
#   ...                         # the fixture: state files, media, a share
#   e2e_start_player            # Xvfb, PulseAudio, the player; $main is its window
#   ...
#
# e2e_start_player is e2e_start_x (Xvfb on a free display, exporting DISPLAY;
# with TANDEMIA_E2E_WM=openbox also that window manager), e2e_start_audio (a
# private PulseAudio with a null sink), e2e_run_program (the player in
# $E2E_RUN, its output in logs) and the wait for the main window; a script
# that needs them apart calls them itself.
#
# Every wait is bounded. On exit the trap stops everything that was started;
# the artefact folder (screenshots, the program's logs) is kept only when the
# script fails, or always with TANDEMIA_E2E_KEEP=1. A failing script exits 1 with a message; nothing exits 77.
#
# A shop's desktop has a window manager, the bare Xvfb none: they differ in
# stacking, modality, minimising and the close request. TANDEMIA_E2E_WM=openbox
# runs a script under openbox (ctest registers the scripts that check both
# twice); $E2E_WM tells the script which it is under.

E2E_LIB_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
E2E_SOURCE_DIR=${TANDEMIA_SOURCE_DIR:-$(cd "$E2E_LIB_DIR/../.." && pwd)}
E2E_SCREEN_WIDTH=1024
E2E_SCREEN_HEIGHT=768
# The windows' sizes and the places of their controls, by name.
source "$E2E_LIB_DIR/layout.sh"

E2E_PROGRAM=
E2E_PID=
E2E_XVFB_PID=
E2E_WM=${TANDEMIA_E2E_WM:-}
E2E_WM_PID=
E2E_OTHER_PID=
E2E_OTHER_WID=
E2E_AUDIO=0
E2E_FAILED=0
E2E_PATH_PREFIX=
E2E_OPENED=

e2e_log() { echo "[$(date +%H:%M:%S)] $*" >&2; }

# e2e_fail MESSAGE: ends the script as a failure with MESSAGE.
e2e_fail() {
  echo "FAIL: $*" >&2
  E2E_FAILED=1
  exit 1
}

# e2e_poll TENTHS COMMAND...: runs COMMAND every 0.1 s until it succeeds, for
# at most TENTHS tenths of a second. Returns its last status.
e2e_poll() {
  local tenths=$1 i
  shift
  for ((i = 0; i < tenths; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  "$@"
}

_e2e_alive() { [ -n "${1:-}" ] && kill -0 "$1" 2>/dev/null; }
_e2e_dead() { ! _e2e_alive "$1"; }

# _e2e_end PID: SIGTERM, then SIGKILL after 5 s; reaps the child.
_e2e_end() {
  local pid=$1
  _e2e_alive "$pid" || { wait "$pid" 2>/dev/null; return 0; }
  kill -TERM "$pid" 2>/dev/null || true
  if ! e2e_poll 50 _e2e_dead "$pid"; then
    e2e_log "process $pid ignored SIGTERM for 5 s; killing it"
    kill -KILL "$pid" 2>/dev/null || true
    e2e_poll 20 _e2e_dead "$pid" || true
  fi
  wait "$pid" 2>/dev/null || true
}

# e2e_init PROGRAM [TOOL...]: sets -uo pipefail, checks the program, the tools
# every script uses and the TOOLs this one needs besides, makes the temporary
# folder ($E2E_TMP), the program's start folder ($E2E_RUN) and the artefact
# folder ($E2E_ARTIFACTS), and installs the clean-up trap.
e2e_init() {
  set -uo pipefail
  E2E_PROGRAM=${1:-}
  [ -n "$E2E_PROGRAM" ] || e2e_fail "usage: $0 PATH-TO-TANDEMIA"
  [ -x "$E2E_PROGRAM" ] || e2e_fail "the program '$E2E_PROGRAM' is missing or not executable"
  E2E_PROGRAM=$(cd "$(dirname "$E2E_PROGRAM")" && pwd)/$(basename "$E2E_PROGRAM")
  local tool
  for tool in Xvfb xdotool xwininfo xprop import convert "${@:2}"; do
    command -v "$tool" >/dev/null || e2e_fail "the tool '$tool' is missing (bash scripts/setup.sh --tests installs it)"
  done
  case "$E2E_WM" in
    "" | openbox) ;;
    *) e2e_fail "TANDEMIA_E2E_WM='$E2E_WM': only openbox is known" ;;
  esac
  # A variant (another window manager, another sound server) keeps artefacts
  # of its own, as it runs beside the plain script.
  E2E_NAME=$(basename "$0" .sh)${E2E_WM:+-$E2E_WM}
  [ "${AUDIO_ENV_SERVER:-pulseaudio}" = pulseaudio ] || E2E_NAME+=-$AUDIO_ENV_SERVER
  E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/tandemia-e2e.XXXXXX") || e2e_fail "no temporary folder"
  E2E_RUN=$E2E_TMP/run
  mkdir -p "$E2E_RUN" "$E2E_TMP/runtime"
  chmod 700 "$E2E_TMP/runtime"
  local base=${TANDEMIA_E2E_ARTIFACTS:-$(dirname "$E2E_PROGRAM")/e2e-artifacts}
  E2E_ARTIFACTS=$base/$E2E_NAME
  rm -rf "$E2E_ARTIFACTS"
  mkdir -p "$E2E_ARTIFACTS" || e2e_fail "cannot make the artefact folder $E2E_ARTIFACTS"
  trap '_e2e_cleanup $?' EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
}

_e2e_cleanup() {
  local status=$1
  [ "$status" -eq 0 ] || E2E_FAILED=1
  trap - EXIT
  if [ -n "$E2E_PID" ]; then
    _e2e_end "$E2E_PID"
    E2E_PID=
  fi
  local other
  for other in "${E2E_OTHER_PIDS[@]}"; do _e2e_end "$other"; done
  if [ "$E2E_AUDIO" = 1 ]; then
    audio_env_stop
    E2E_AUDIO=0
  fi
  if [ -n "$E2E_OTHER_PID" ]; then
    _e2e_end "$E2E_OTHER_PID"
    E2E_OTHER_PID=
  fi
  _e2e_stop_buses
  e2e_stop_wm
  if [ -n "$E2E_XVFB_PID" ]; then
    _e2e_end "$E2E_XVFB_PID"
    E2E_XVFB_PID=
  fi
  if [ "$E2E_FAILED" = 1 ]; then
    cp -f "$E2E_TMP"/*.log "$E2E_ARTIFACTS"/ 2>/dev/null || true
    if [ -s "$E2E_TMP/program.err.log" ]; then
      echo "--- the program's stderr (last 40 lines) ---" >&2
      tail -n 40 "$E2E_TMP/program.err.log" >&2
    fi
    echo "artefacts kept in $E2E_ARTIFACTS" >&2
  else
    if [ "${TANDEMIA_E2E_KEEP:-0}" = 1 ]; then
      cp -f "$E2E_TMP"/*.log "$E2E_ARTIFACTS"/ 2>/dev/null || true
      echo "artefacts kept in $E2E_ARTIFACTS (TANDEMIA_E2E_KEEP=1)" >&2
    else
      rm -rf "$E2E_ARTIFACTS"
    fi
    echo "PASS: $E2E_NAME" >&2
  fi
  case "$E2E_TMP" in
    */tandemia-e2e.*) rm -rf "$E2E_TMP" ;;
  esac
  exit "$status"
}

# _e2e_display_ours N: the X server of display N is our Xvfb: its lock file
# names our process. (Another run's server may have taken N a moment earlier;
# ours then ends, and a client on :N would reach theirs.)
_e2e_display_ours() {
  _e2e_alive "$E2E_XVFB_PID" || return 1
  local owner
  owner=$({ tr -d ' \n' <"/tmp/.X$1-lock"; } 2>/dev/null) || return 1
  [ "$owner" = "$E2E_XVFB_PID" ]
}

_e2e_display_up() {
  _e2e_display_ours "$1" || return 1
  xdotool getdisplaygeometry >/dev/null 2>&1
}
_e2e_display_settled() { _e2e_display_up "$1" || _e2e_dead "$E2E_XVFB_PID"; }

# e2e_start_x: starts Xvfb on a free display and exports DISPLAY. Xvfb takes a
# display by making its lock file /tmp/.X<n>-lock, which the X server does
# atomically; a display whose socket or lock exists is skipped, and when
# another run (of this suite, or any other X server) takes the same number at
# the same moment, ours ends and the next number is tried. The search starts
# at a number drawn from the process id, so that runs started together seldom
# try the same numbers.
e2e_start_x() {
  local first=$((100 + $$ % 800)) i n
  for ((i = 0; i < 900; i++)); do
    n=$((first + i))
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 "${E2E_SCREEN_WIDTH}x${E2E_SCREEN_HEIGHT}x24" -nolisten tcp -noreset \
      >"$E2E_TMP/xvfb.log" 2>&1 &
    E2E_XVFB_PID=$!
    export DISPLAY=":$n"
    # Up within 30 s (a loaded machine), or ended at once when it lost the number.
    e2e_poll 300 _e2e_display_settled "$n"
    if _e2e_display_up "$n"; then
      e2e_log "Xvfb on $DISPLAY"
      [ -z "$E2E_WM" ] || e2e_start_wm
      return 0
    fi
    _e2e_end "$E2E_XVFB_PID"
    E2E_XVFB_PID=
    unset DISPLAY
  done
  e2e_fail "no Xvfb display could be started (tried :$first to :$n); last log: $(tail -n 5 "$E2E_TMP/xvfb.log")"
}

_e2e_wm_up() {
  _e2e_alive "$E2E_WM_PID" || return 1
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

# e2e_start_wm: starts openbox on $DISPLAY, with its default settings and a
# home of its own, and waits until it manages the screen.
e2e_start_wm() {
  local tool
  for tool in openbox xprop wmctrl; do
    command -v "$tool" >/dev/null || e2e_fail "the tool '$tool' is missing (bash scripts/setup.sh --tests installs it)"
  done
  E2E_WM=openbox
  mkdir -p "$E2E_TMP/wm/config" "$E2E_TMP/wm/cache" "$E2E_TMP/wm/data"
  HOME=$E2E_TMP/wm XDG_CONFIG_HOME=$E2E_TMP/wm/config XDG_CACHE_HOME=$E2E_TMP/wm/cache \
    XDG_DATA_HOME=$E2E_TMP/wm/data openbox --sm-disable >"$E2E_TMP/wm.log" 2>&1 &
  E2E_WM_PID=$!
  e2e_poll 300 _e2e_wm_up || e2e_fail "openbox did not take the screen within 30 s; its log: $(tail -n 5 "$E2E_TMP/wm.log")"
  e2e_log "openbox manages $DISPLAY"
}

# e2e_stop_wm: ends the window manager, if one runs.
e2e_stop_wm() {
  [ -n "$E2E_WM_PID" ] || return 0
  _e2e_end "$E2E_WM_PID"
  E2E_WM_PID=
}

# e2e_start_audio: a private PulseAudio server with a null sink (its monitor
# can be recorded with audio_env_record); exports the client environment.
# e2e_no_sound_card: the programs started afterwards find no sound card of
# the machine (an empty ALSA configuration), so that once the sound server has
# gone nothing takes over from it.
e2e_no_sound_card() {
  : >"$E2E_TMP/asound.conf"
  export ALSA_CONFIG_PATH="$E2E_TMP/asound.conf"
}

e2e_start_audio() {
  # shellcheck source=../support/audio_env.sh
  source "$E2E_SOURCE_DIR/tests/support/audio_env.sh" ||
    e2e_fail "tests/support/audio_env.sh is missing"
  audio_env_start || e2e_fail "the private PulseAudio server did not start"
  E2E_AUDIO=1
}

# e2e_start_accessibility: a private D-Bus session bus and, on it, the
# accessibility bus (at-spi-bus-launcher, which starts the registry when it is
# first asked); exports DBUS_SESSION_BUS_ADDRESS and makes the programs started
# afterwards show their controls on it (QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1), as
# under a desktop with a screen reader. The clean-up ends the buses and every
# process they started.
E2E_BUS_PIDS=()
e2e_start_accessibility() {
  local launcher=/usr/libexec/at-spi-bus-launcher
  command -v dbus-daemon >/dev/null || e2e_fail "dbus-daemon is missing (Debian package dbus)"
  [ -x "$launcher" ] || e2e_fail "$launcher is missing (Debian package at-spi2-core)"
  /usr/bin/python3 -c 'import pyatspi' 2>/dev/null || e2e_fail "pyatspi is missing (Debian package python3-pyatspi)"
  local address=$E2E_TMP/bus.address
  : >"$address"
  dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$address" >"$E2E_TMP/dbus.log" 2>&1 &
  E2E_BUS_PIDS+=($!)
  e2e_poll 100 test -s "$address" || e2e_fail "the private D-Bus session bus did not start"
  export DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$address")
  "$launcher" --launch-immediately >"$E2E_TMP/at-spi.log" 2>&1 &
  E2E_BUS_PIDS+=($!)
  _e2e_bus_up() { /usr/bin/python3 -c 'import pyatspi; pyatspi.Registry.getDesktop(0).childCount' 2>/dev/null; }
  e2e_poll 100 _e2e_bus_up || e2e_fail "the accessibility bus did not answer; its log: $(tail -n 5 "$E2E_TMP/at-spi.log")"
  export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
  e2e_log "accessibility bus on $DBUS_SESSION_BUS_ADDRESS"
}

# _e2e_descendants PID: the process ids of PID's children, grandchildren, ...
_e2e_descendants() {
  local child
  for child in $(cat /proc/"$1"/task/*/children 2>/dev/null); do
    _e2e_descendants "$child"
    echo "$child"
  done
}

_e2e_stop_buses() {
  local pid all=()
  for pid in "${E2E_BUS_PIDS[@]}"; do all+=($(_e2e_descendants "$pid") "$pid"); done
  for pid in "${all[@]}"; do _e2e_end "$pid"; done
  E2E_BUS_PIDS=()
}

# e2e_fake_browser [STATUS WORDS]: makes the desktop's opener (xdg-open, and
# $BROWSER) a stand-in that only writes each address it is given, one a line,
# to $E2E_OPENED, and the environment it was given, one variable a line, to
# $E2E_OPENED.env (the last call's, written before its address); with STATUS,
# it then writes WORDS on its stderr and ends with STATUS, as an xdg-open that
# finds no way to open the address does ("no method available", 3). Call it
# before e2e_run_program.
e2e_fake_browser() {
  E2E_OPENED=$E2E_TMP/opened.log
  : >"$E2E_OPENED"
  mkdir -p "$E2E_TMP/bin"
  {
    printf '#!/bin/sh\nenv >"%s.env"\nprintf "%%s\\n" "$*" >>"%s"\n' "$E2E_OPENED" "$E2E_OPENED"
    [ $# -eq 0 ] || printf 'printf "%%s\\n" %q >&2\nexit %d\n' "$2" "$1"
  } >"$E2E_TMP/bin/xdg-open"
  chmod +x "$E2E_TMP/bin/xdg-open"
  E2E_PATH_PREFIX=$E2E_TMP/bin
}

# e2e_wait_opened COUNT SECONDS: waits until COUNT addresses were opened.
_e2e_opened_at_least() { [ "$(wc -l <"$E2E_OPENED")" -ge "$1" ]; }
e2e_wait_opened() { e2e_poll $(($2 * 10)) _e2e_opened_at_least "$1"; }

# e2e_build_setting NAME DEFAULT: a build setting (a CMake cache variable) of
# the program's build folder, or DEFAULT.
e2e_build_setting() {
  local value
  value=$(sed -n "s/^$1:STRING=//p" "$(dirname "$E2E_PROGRAM")/CMakeCache.txt" 2>/dev/null)
  echo "${value:-$2}"
}

# e2e_test_durations "NAME=MILLISECONDS ...": the players started from now on
# wait as the text says (the tag read, the open, a stall, a dead share's
# retry: shell/core/test_durations.h) instead of their own minutes, through
# the test switch and TANDEMIA_TEST_DURATIONS; "" gives them their own again.
E2E_TEST_DURATIONS=
e2e_test_durations() { E2E_TEST_DURATIONS=$1; }

# _e2e_launch FOLDER LOG-NAME [ARGS...]: starts the player with ARGS in FOLDER
# with the private home; its output in LOG-NAME.out.log and LOG-NAME.err.log.
_e2e_launch() {
  local folder=$1 log=$2
  shift 2
  mkdir -p "$E2E_TMP/home"
  (
    cd "$folder" || exit 1
    if [ -n "$E2E_PATH_PREFIX" ]; then
      export PATH="$E2E_PATH_PREFIX:$PATH" BROWSER="$E2E_PATH_PREFIX/xdg-open"
    fi
    export HOME="$E2E_TMP/home" XDG_RUNTIME_DIR="$E2E_TMP/runtime"
    export XDG_CONFIG_HOME="$E2E_TMP/home/.config" QT_QPA_PLATFORM=xcb
    if [ -n "$E2E_TEST_DURATIONS" ]; then
      export TANDEMIA_TEST_DURATIONS="$E2E_TEST_DURATIONS"
      set -- --test-durations "$@"
    fi
    exec "$E2E_PROGRAM" "$@" </dev/null >"$E2E_TMP/$log.out.log" 2>"$E2E_TMP/$log.err.log"
  ) &
}

# e2e_run_program [ARGS...]: starts the player in $E2E_RUN with a private home,
# its output in program.out.log and program.err.log. Sets E2E_PID.
e2e_run_program() {
  _e2e_launch "$E2E_RUN" program "$@"
  E2E_PID=$!
  e2e_log "started the player (pid $E2E_PID) in $E2E_RUN${*:+ with $*}"
}

# e2e_run_program_at "AAAA-MM-DD HH:MM:SS" [ARGS...]: e2e_run_program with the
# player's wall clock set to that local time (in the zone TZ, UTC unless the
# test sets it) by libfaketime, from which it runs on; the monotonic clock,
# which the timers and the sound use, stays the machine's own.
e2e_run_program_at() {
  local when=$1 lib
  shift
  lib=$(ls /usr/lib/*/faketime/libfaketimeMT.so.1 2>/dev/null | head -n 1)
  [ -n "$lib" ] || e2e_fail "libfaketime is missing (Debian package libfaketime)"
  LD_PRELOAD=$lib FAKETIME="@$when" FAKETIME_DONT_FAKE_MONOTONIC=1 TZ=${TZ:-UTC} e2e_run_program "$@"
}

# e2e_run_other FOLDER LOG-NAME [ARGS...]: starts one more copy of the player
# in FOLDER, as e2e_run_program does. Sets E2E_OTHER_PID; the clean-up ends it.
E2E_OTHER_PIDS=()
e2e_run_other() {
  _e2e_launch "$@"
  E2E_OTHER_PID=$!
  E2E_OTHER_PIDS+=("$E2E_OTHER_PID")
  e2e_log "started another player (pid $E2E_OTHER_PID) in $1"
}

e2e_program_running() { _e2e_alive "$E2E_PID"; }

# e2e_start_player [--no-audio] [ARGS...]: Xvfb and the private PulseAudio
# server unless they run already (the sound server not at all with
# --no-audio), then the player with ARGS; waits for its main window, whose id
# it puts in $main. The state files are loaded at the player's first 100 ms
# tick, after that: a script that looks at them waits for them itself.
e2e_start_player() {
  local audio=1
  if [ "${1:-}" = --no-audio ]; then
    audio=0
    shift
  fi
  [ -n "$E2E_XVFB_PID" ] || e2e_start_x
  [ "$audio" = 0 ] || [ "$E2E_AUDIO" = 1 ] || e2e_start_audio
  e2e_run_program "$@"
  main=$(e2e_wait_window "Tandemia Reproductor multimedia" 30) || e2e_fail "the main window did not appear"
}

# e2e_wait_exit SECONDS: waits at most SECONDS for the player to end and puts
# its exit status in E2E_STATUS. Fails when it is still running. Call it in
# the test's own shell, never in $(...): only the shell that started the
# player can reap it and learn its status.
e2e_wait_exit() {
  local tenths=$(($1 * 10))
  E2E_STATUS=
  e2e_poll "$tenths" _e2e_dead "$E2E_PID" || return 1
  E2E_STATUS=0
  wait "$E2E_PID" 2>/dev/null || E2E_STATUS=$?
  E2E_PID=
}

# e2e_stop_program: ends the player with SIGTERM (which saves like a close).
e2e_stop_program() {
  [ -n "$E2E_PID" ] && _e2e_end "$E2E_PID"
  E2E_PID=
}

# _e2e_pattern NAME: the exact-match pattern xdotool wants for a window name.
_e2e_pattern() {
  printf '^%s$' "$(printf '%s' "$1" | sed 's/[][\.*^$()+?{}|]/\\&/g')"
}

# e2e_windows NAME: prints the ids of the mapped windows named exactly NAME.
e2e_windows() {
  xdotool search --onlyvisible --name "$(_e2e_pattern "$1")" 2>/dev/null || true
}

# e2e_all_windows NAME: the same, mapped or not.
e2e_all_windows() {
  xdotool search --name "$(_e2e_pattern "$1")" 2>/dev/null || true
}

_e2e_has_window() { [ -n "$(e2e_windows "$1")" ]; }
_e2e_no_window() { [ -z "$(e2e_windows "$1")" ]; }

# e2e_wait_window NAME [SECONDS]: waits (default 15 s) until a window named
# NAME is mapped and prints its id. Returns non-zero when none came.
e2e_wait_window() {
  local tenths=$((${2:-15} * 10))
  e2e_poll "$tenths" _e2e_has_window "$1" || return 1
  e2e_windows "$1" | head -n 1
}

# e2e_wait_gone NAME SECONDS: waits until no window named NAME is mapped.
e2e_wait_gone() { e2e_poll $(($2 * 10)) _e2e_no_window "$1"; }

# e2e_key WID KEY: gives window WID the keyboard focus and types KEY there.
e2e_key() {
  if [ -n "$E2E_WM_PID" ]; then
    # A window manager gives the focus itself; asked through it, it keeps it there.
    xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowactivate "$1"
  else
    xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
  fi
  sleep 0.1
  xdotool key "$2"
}

# e2e_unfocus: makes no window of the program active (Qt notices within
# 0.4 s), so that no control draws its focus. Without a window manager the
# root window takes the focus; a window manager would give it back to the
# program, so a small window of another program (xmessage, in the screen's
# top-left corner, kept to the end) is activated instead.
e2e_unfocus() {
  if [ -z "$E2E_WM_PID" ]; then
    xdotool windowfocus "$(xwininfo -root | awk '/Window id:/ {print $4}')" 2>/dev/null
  else
    if ! _e2e_alive "$E2E_OTHER_PID"; then
      command -v xmessage >/dev/null || e2e_fail "xmessage is missing (Debian package x11-utils)"
      xmessage -geometry +0+0 -title "otra ventana" "otra ventana" >/dev/null 2>&1 &
      E2E_OTHER_PID=$!
      E2E_OTHER_WID=$(e2e_wait_window "otra ventana" 5) || e2e_fail "the other program's window did not appear"
    fi
    xdotool windowactivate --sync "$E2E_OTHER_WID" 2>/dev/null || xdotool windowactivate "$E2E_OTHER_WID"
  fi
  sleep 0.6
}

# e2e_geometry WID: prints "X Y WIDTH HEIGHT" of the window on the screen (its
# client area: inside the frame that a window manager adds).
e2e_geometry() {
  local info
  info=$(xwininfo -id "$1" 2>/dev/null) || return 1
  awk '/Absolute upper-left X:/ {x = $NF} /Absolute upper-left Y:/ {y = $NF}
       /^ *Width:/ {w = $NF} /^ *Height:/ {h = $NF}
       END { if (w == "") exit 1; print x, y, w, h }' <<<"$info"
}

# e2e_frame_extents WID: prints "LEFT RIGHT TOP BOTTOM", the widths of the frame
# the window manager put around the window; "0 0 0 0" without one.
e2e_frame_extents() {
  local extents
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ',')
  echo "${extents:-0 0 0 0}"
}

# e2e_stacking: the top-level windows from the top down: the
# window manager's stacking list under one, else the root's children.
e2e_stacking() {
  if [ -n "$E2E_WM_PID" ]; then
    xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null | sed -n 's/.*# *//p' | tr ',' '\n' |
      awk 'NF {print $1}' | tac
  else
    xwininfo -root -children 2>/dev/null | awk '/^ +0x/ {print $1}'
  fi
}

# e2e_above UPPER LOWER: window UPPER lies above window LOWER.
e2e_above() {
  local order upper lower
  order=$(e2e_stacking)
  upper=$(grep -n -i -x "$(printf '0x%x' "$1")" <<<"$order" | cut -d: -f1 | head -n 1)
  lower=$(grep -n -i -x "$(printf '0x%x' "$2")" <<<"$order" | cut -d: -f1 | head -n 1)
  [ -n "$upper" ] && [ -n "$lower" ] && [ "$upper" -lt "$lower" ]
}

# e2e_map_state WID: IsViewable, IsUnMapped or IsUnviewable.
e2e_map_state() { xwininfo -id "$1" 2>/dev/null | awk '/Map State:/ {print $NF}'; }

# e2e_iconic WID: the window manager has iconified the window.
e2e_iconic() { xprop -id "$1" WM_STATE 2>/dev/null | grep -q 'window state: Iconic'; }

# e2e_window_point WID X Y: prints the screen point of window point X, Y.
e2e_window_point() {
  local g
  g=($(e2e_geometry "$1")) || return 1
  echo "$((g[0] + $2)) $((g[1] + $3))"
}

# e2e_pointer_to X Y: moves the pointer to screen point X, Y and waits until
# it is there. (xdotool's own --sync waits for a move, so it stalls when the
# pointer is already in place.)
e2e_pointer_to() {
  local X Y SCREEN WINDOW
  eval "$(xdotool getmouselocation --shell 2>/dev/null)"
  [ "${X:-}" = "$1" ] && [ "${Y:-}" = "$2" ] && return 0
  xdotool mousemove --sync "$1" "$2"
}

# e2e_click_at WID X Y [BUTTON]: clicks at window point X, Y.
e2e_click_at() {
  local p
  p=($(e2e_window_point "$1" "$2" "$3")) || e2e_fail "window $1 has no geometry"
  e2e_pointer_to "${p[0]}" "${p[1]}"
  xdotool click "${4:-1}"
}

# e2e_click_on WID NAME [DX DY]: clicks at a named point or control of window
# WID (tests/e2e/layout.sh): the point, the control's centre, or DX, DY from
# the control's top left corner.
e2e_click_on() {
  local at
  at=$(e2e_at "${@:2}")
  [ -n "$at" ] || e2e_fail "no point \"$2\" in tests/e2e/layout.sh"
  e2e_click_at "$1" $at
}

# e2e_double_click_at WID X Y: double-clicks with the left button.
e2e_double_click_at() {
  local p
  p=($(e2e_window_point "$1" "$2" "$3")) || e2e_fail "window $1 has no geometry"
  e2e_pointer_to "${p[0]}" "${p[1]}"
  xdotool click --repeat 2 --delay 80 1
}

# e2e_file_click WID ROW [MODIFIER]: clicks row ROW (from 0) of a library
# browser's file list, with MODIFIER (shift, ctrl) held when given.
e2e_file_click() {
  local p
  p=($(e2e_window_point "$1" $(e2e_row_at browser.FileListBox1 "$2" 40))) || e2e_fail "window $1 has no geometry"
  e2e_pointer_to "${p[0]}" "${p[1]}"
  if [ -n "${3:-}" ]; then
    xdotool keydown "$3" click 1 keyup "$3"
  else
    xdotool click 1
  fi
  sleep 0.2
}

# e2e_screenshot NAME [WID]: saves the screen, or the part of it under window
# WID, as NAME.png in the artefact folder; prints the file's path.
e2e_screenshot() {
  local out=$E2E_ARTIFACTS/$1.png
  if [ -n "${2:-}" ]; then
    local g
    g=($(e2e_geometry "$2")) || e2e_fail "window $2 has no geometry for a screenshot"
    import -window root -crop "${g[2]}x${g[3]}+${g[0]}+${g[1]}" +repage "$out" ||
      e2e_fail "screenshot $1 failed"
  else
    import -window root "$out" || e2e_fail "screenshot $1 failed"
  fi
  echo "$out"
}

# e2e_pixel FILE X Y: prints the colour of one pixel as "R,G,B" (0..255).
e2e_pixel() {
  convert "$1" -format '%[fx:int(255*p{'"$2,$3"'}.r)],%[fx:int(255*p{'"$2,$3"'}.g)],%[fx:int(255*p{'"$2,$3"'}.b)]' info:
}

# e2e_expect_file_bytes FILE EXPECTED-PRINTF-FORMAT: compares FILE byte for
# byte with the bytes printf makes of the format; fails showing both.
e2e_expect_file_bytes() {
  local file=$1
  [ -f "$file" ] || e2e_fail "$(basename "$file") was not written"
  printf "$2" >"$E2E_TMP/expected.bin"
  if ! cmp -s "$file" "$E2E_TMP/expected.bin"; then
    cp -f "$file" "$E2E_ARTIFACTS/actual-$(basename "$file")"
    cp -f "$E2E_TMP/expected.bin" "$E2E_ARTIFACTS/expected-$(basename "$file")"
    e2e_fail "$(basename "$file") differs from what it should be:
  expected: $(od -An -c "$E2E_TMP/expected.bin" | tr -s ' ' | tr '\n' ' ')
  actual:   $(od -An -c "$file" | tr -s ' ' | tr '\n' ' ')"
  fi
}

# e2e_write_config FILE N M RANDOM: a config.ini as the player saves it, with
# N tracks between breaks, M announcements a break and random order 1 or 0.
# e2e_log_file: the play log the player has written in $E2E_RUN (empty before
# its first line); e2e_log_count TEXT: its lines holding TEXT; e2e_wait_log
# TEXT COUNT SECONDS: until COUNT lines hold TEXT, or the test fails with the
# log kept among the artefacts.
e2e_log_file() { ls "$E2E_RUN"/registro-*.csv 2>/dev/null | head -n 1; }
e2e_log_count() {
  local f
  f=$(e2e_log_file)
  if [ -n "$f" ]; then grep -c -F -- "$1" "$f"; else echo 0; fi
}
_e2e_log_reaches() { [ "$(e2e_log_count "$1")" -ge "$2" ]; }
e2e_wait_log() {
  e2e_poll $(($3 * 10)) _e2e_log_reaches "$1" "$2" || {
    cp -f "$(e2e_log_file)" "$E2E_ARTIFACTS/" 2>/dev/null
    e2e_fail "after $3 s the log holds $(e2e_log_count "$1") lines with '$1', not $2"
  }
}

e2e_write_config() { printf '1\r\n1\r\n1\r\n%s\r\n%s\r\n%s\r\n' "$2" "$3" "$4" >"$1"; }

# e2e_write_list FILE PATH...: a list file as the player saves it: a row for
# each PATH, in order, with an empty caption.
e2e_write_list() {
  local file=$1
  shift
  : >"$file"
  local path
  for path in "$@"; do printf '\r\n%s\r\n' "$path" >>"$file"; done
}

# e2e_tone FILE SECONDS HZ TITLE: a stereo 44.1 kHz sine WAV with an ID3v1
# trailer whose title is TITLE, so the now-playing strip has a text to move.
e2e_tone() {
  command -v sox >/dev/null || e2e_fail "sox is missing (Debian package sox)"
  sox -q -n -r 44100 -c 2 -b 16 "$1" synth "$2" sine "$3" vol 0.5 || e2e_fail "sox could not make $1"
  printf 'TAG%-30s%-30s%-30s%-4s%-30s\x0c' "$4" 'Prueba' 'Tonos' '2024' '' >>"$1"
}

# e2e_loudness_of FILE [START LENGTH]: the integrated loudness (LUFS) and true
# peak (dBTP) that ffmpeg's ebur128 filter measures, as "I PEAK"; from START
# for LENGTH seconds when given. Needs ffmpeg.
e2e_loudness_of() {
  local file=$1 from=${2:-} length=${3:-} window=()
  [ -n "$from" ] && window=(-ss "$from" -t "$length")
  ffmpeg -nostdin -hide_banner -nostats "${window[@]}" -i "$file" -af ebur128=peak=true -f null - 2>&1 |
    awk '/Integrated loudness:/ {i = 1} i && /I:/ {loud = $2; i = 0} /True peak:/ {p = 1} p && /Peak:/ {peak = $2; p = 0}
         END {if (loud == "" || peak == "") exit 1; print loud, peak}'
}

# e2e_level_tone FILE SECONDS HZ LUFS: a stereo 44.1 kHz sine WAV brought to
# LUFS (two passes: made, measured, scaled). Needs ffmpeg.
e2e_level_tone() {
  local file=$1 seconds=$2 hz=$3 lufs=$4 raw=$E2E_TMP/raw.wav measured gain
  ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "sine=frequency=$hz:sample_rate=44100:duration=$seconds" \
    -ac 2 -c:a pcm_s16le "$raw" || e2e_fail "ffmpeg could not make $file"
  measured=$(e2e_loudness_of "$raw") || e2e_fail "ffmpeg could not measure $raw"
  gain=$(awk -v want="$lufs" -v got="${measured%% *}" 'BEGIN {printf "%.3f", want - got}')
  ffmpeg -nostdin -hide_banner -loglevel error -y -i "$raw" -af "volume=${gain}dB" -c:a pcm_s16le "$file" ||
    e2e_fail "ffmpeg could not scale $file"
  e2e_log "$(basename "$file"): $(e2e_loudness_of "$file") (LUFS, dBTP)"
}

# e2e_item_levels RECORDING NAME=HZ...: each item heard in RECORDING (a tone
# of a known pitch, level_segments.py) as a line "NAME START END EDGE LUFS
# DBTP", measured on its own stretch less 0.3 s at either end; status 1 when
# the recording could not be analysed or measured. Needs python3 and ffmpeg.
e2e_item_levels() {
  local recording=$1 segments name start end edge from length levels
  shift
  segments=$(python3 "$E2E_LIB_DIR/level_segments.py" "$recording" "$@") || return 1
  while read -r name start end edge; do
    [ -n "$name" ] || continue
    from=$(awk -v s="$start" 'BEGIN {printf "%.3f", s + 0.3}')
    length=$(awk -v s="$start" -v e="$end" 'BEGIN {printf "%.3f", e - s - 0.6}')
    levels=$(e2e_loudness_of "$recording" "$from" "$length") || return 1
    echo "$name $start $end $edge $levels"
  done <<<"$segments"
}

# e2e_close_main WID: clicks the main window's "X" and waits (10 s) for the end.
e2e_close_main() {
  e2e_click_on "$1" main.SpeedButton1   # "X"
  local status
  e2e_wait_exit 10 || e2e_fail "the player did not end within 10 s of a click on \"X\""
  [ "$E2E_STATUS" -eq 0 ] || e2e_fail "the player ended with status $E2E_STATUS after \"X\""
}

# e2e_expect_heard HEARD MIN-COUNT EXPECTED...: fails unless the items HEARD
# (as heard_order.py prints them) are at least MIN-COUNT, no more than the
# expected programme holds, and each the item expected at its place.
e2e_expect_heard() {
  local heard=$1 least=$2 i
  shift 2
  local expected=("$@") got
  read -r -a got <<<"$heard"
  [ "${#got[@]}" -ge "$least" ] || e2e_fail "only ${#got[@]} items were heard: '$heard' (expected ${expected[*]})"
  [ "${#got[@]}" -le "${#expected[@]}" ] || e2e_fail "more items were heard than the programme holds: '$heard'"
  for i in "${!got[@]}"; do
    [ "${got[$i]}" = "${expected[$i]}" ] ||
      e2e_fail "item $((i + 1)) heard was ${got[$i]}, expected ${expected[$i]} (heard: $heard)"
  done
}

# e2e_answers WID [SECONDS]: whether the program of window WID answers from
# its event loop: the window manager's ping (_NET_WM_PING) is answered within
# SECONDS (default 2). Prints how many milliseconds the answer took.
e2e_answers() { python3 "$E2E_LIB_DIR/wm_ping.py" "$1" "${2:-2}"; }

# e2e_threads / e2e_descriptors: the player's threads and open descriptors now.
e2e_threads() { awk '/^Threads:/ {print $2}' "/proc/$E2E_PID/status" 2>/dev/null; }
e2e_descriptors() { ls "/proc/$E2E_PID/fd" 2>/dev/null | wc -l; }

# e2e_main_thread_gone: the player's main thread has ended. A process whose
# other threads sit in a read of a dead share is not reaped until they are
# answered (not even SIGKILL frees them); its main thread is then a zombie.
e2e_main_thread_gone() {
  local stat
  stat=$(cat "/proc/$E2E_PID/stat" 2>/dev/null) || return 0
  stat=${stat##*) }
  [[ $stat == [ZX]* ]]
}

# e2e_wait_main_exit SECONDS: waits at most SECONDS for the main thread to end.
e2e_wait_main_exit() { e2e_poll $(($1 * 10)) e2e_main_thread_gone; }

# e2e_start_share SOURCE MOUNTPOINT: serves folder SOURCE on MOUNTPOINT
# through hang_fs (tests/support/hang_fs.sh), a share that can be made to stop
# answering with e2e_share COMMAND... . The share is stopped on any exit,
# before the player is: a player with a thread in a read of a dead share
# cannot be reaped, and whatever stats the mount point waits. Call it before
# e2e_start_x: where this machine can mount no such share the script ends as
# skipped (77).
# e2e_skip WHY: ends the script as skipped (ctest's status 77), leaving nothing
# behind, for a machine that cannot offer what it needs.
e2e_skip() {
  echo "SKIP: $1" >&2
  trap - EXIT
  rm -rf "$E2E_TMP" "$E2E_ARTIFACTS"
  exit 77
}

E2E_SHARE=
e2e_share() { bash "$E2E_SOURCE_DIR/tests/support/hang_fs.sh" "$1" "$E2E_SHARE" "${@:2}"; }
e2e_start_share() {
  local why status
  why=$(HANG_FS_OWNER=$$ bash "$E2E_SOURCE_DIR/tests/support/hang_fs.sh" start "$1" "$2" 2>&1)
  status=$?
  [ "$status" != 77 ] || e2e_skip "$why"
  [ "$status" = 0 ] || e2e_fail "hang_fs.sh start failed: $why"
  E2E_SHARE=$2
  trap '_e2e_status=$?; e2e_stop_share; _e2e_cleanup $_e2e_status' EXIT
  e2e_log "a share of $1 on $2"
}

# e2e_stop_share: stops the share, which fails every read still waiting on it.
e2e_stop_share() {
  [ -n "$E2E_SHARE" ] || return 0
  if [ "$E2E_FAILED" = 1 ] || [ "${_e2e_status:-0}" != 0 ] || [ "${TANDEMIA_E2E_KEEP:-0}" = 1 ]; then
    cp -f "$E2E_SHARE.hang_fs/log" "$E2E_TMP/hang_fs.log" 2>/dev/null || true
  fi
  e2e_share stop
  E2E_SHARE=
}

# e2e_watch_answers WID: from now on, asks window WID every 0.3 s whether its
# program answers (e2e_answers, 3 s each), in the background, until
# e2e_watch_end. e2e_watch_end ends the watch and fails, naming the times,
# when an answer did not come; it puts the slowest answer's milliseconds in
# E2E_SLOWEST_ANSWER. (Call it in the script's own shell, never in $(...).)
E2E_WATCH_PID=
e2e_watch_answers() {
  E2E_WATCH_LOG=$E2E_TMP/answers.log
  : >"$E2E_WATCH_LOG"
  (
    while :; do
      if ms=$(e2e_answers "$1" 3); then echo "ok $ms"; else echo "none $(date +%H:%M:%S.%N | cut -c1-12)"; fi
      sleep 0.3
    done
  ) >>"$E2E_WATCH_LOG" 2>&1 &
  E2E_WATCH_PID=$!
  E2E_OTHER_PIDS+=("$E2E_WATCH_PID")
}
e2e_watch_end() {
  [ -n "$E2E_WATCH_PID" ] || return 0
  kill -TERM "$E2E_WATCH_PID" 2>/dev/null
  wait "$E2E_WATCH_PID" 2>/dev/null
  E2E_WATCH_PID=
  local missed asked
  asked=$(grep -c '^ok ' "$E2E_WATCH_LOG")
  missed=$(grep '^none ' "$E2E_WATCH_LOG" | cut -d' ' -f2 | tr '\n' ' ')
  [ -z "$missed" ] || e2e_fail "the window did not answer within 3 s at $missed(answered $asked times)"
  [ "$asked" -gt 0 ] || e2e_fail "the window was never asked whether it answers"
  E2E_SLOWEST_ANSWER=$(awk '$1 == "ok" && $2 > most {most = $2} END {print most + 0}' "$E2E_WATCH_LOG")
}
