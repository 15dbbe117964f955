#!/usr/bin/env bash
# A private PulseAudio server for tests: a null sink whose monitor can be
# recorded, in a temporary runtime folder, touching nothing of the user's.
#
# Source it and call the functions:
#
#   source "$TANDEMIA_SOURCE_DIR/tests/support/audio_env.sh"
#   audio_env_start || exit 1       # exports PULSE_SERVER, PULSE_CLIENTCONFIG,
#                                   # PULSE_SINK, AUDIO_ENV_DIR, AUDIO_ENV_SINK
#   trap audio_env_stop EXIT        # safe to call more than once
#   audio_env_record /tmp/out.wav   # records $AUDIO_ENV_SINK.monitor
#   ... play something through PulseAudio ...
#   audio_env_stop_recording        # SIGINT, so the WAV header is written
#   sox /tmp/out.wav -n stat
#
# or run it from another program, passing the folder explicitly:
#
#   dir=$(bash audio_env.sh start)              # prints the runtime folder
#   bash audio_env.sh record OUT.wav "$dir"
#   bash audio_env.sh stop-recording "$dir"
#   bash audio_env.sh stop "$dir"
#   clients then need PULSE_SERVER=unix:$dir/native and
#   PULSE_CLIENTCONFIG=$dir/client.conf (both also written to $dir/env).
#
# With AUDIO_ENV_SERVER=pipewire the server is PipeWire instead, as on a
# Debian 12 GNOME desktop: pipewire, its session manager wireplumber and
# pipewire-pulse standing in for PulseAudio, all three private to the folder
# (their own runtime, configuration and state folders and D-Bus session), the
# graph at the same fixed rate, and the null sink made through pipewire-pulse;
# clients reach it as they reach PulseAudio.
#
# The server runs as the daemon of that folder with shared memory off (with it
# on, the server aborted now and then), the null sink has norewinds=1 (without
# it the idle sink ran ahead and the first seconds of a recording were lost),
# and everything runs at one fixed rate, AUDIO_ENV_RATE (44100 Hz, stereo).
# Every wait is bounded; a function that gives up returns non-zero with a
# message on stderr.

AUDIO_ENV_RATE=44100
AUDIO_ENV_SINK=${AUDIO_ENV_SINK:-tandemia_test}

# Polls "$@" every 0.1 s until it succeeds, for at most $1 tenths of a second.
_audio_env_poll() {
  local tenths=$1
  shift
  local i
  for ((i = 0; i < tenths; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  "$@"
}

# A process that has exited but whose parent has not reaped it yet (an orphan
# waits for init) counts as ended.
_audio_env_alive() {
  [ -n "${1:-}" ] && kill -0 "$1" 2>/dev/null || return 1
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
  stat=${stat##*) }
  [ "${stat%% *}" != Z ]
}
_audio_env_dead() { ! _audio_env_alive "$1"; }

# Ends process $1 with signal $2, waiting at most 5 s before SIGKILL.
_audio_env_end() {
  local pid=$1 signal=$2
  _audio_env_alive "$pid" || return 0
  kill -s "$signal" "$pid" 2>/dev/null || true
  if ! _audio_env_poll 50 _audio_env_dead "$pid"; then
    echo "audio_env: process $pid ignored SIG$signal for 5 s; killing it" >&2
    kill -s KILL "$pid" 2>/dev/null || true
    _audio_env_poll 20 _audio_env_dead "$pid" || true
  fi
  # Reap it when it is our child, so no zombie stays behind.
  wait "$pid" 2>/dev/null || true
}

# audio_env_start: starts the server in a new temporary folder and exports the
# client environment. Returns non-zero (and leaves nothing running) when the
# server is not up within 30 s (a machine busy with other tests is slow).
audio_env_start() {
  [ "${AUDIO_ENV_SERVER:-pulseaudio}" != pipewire ] || {
    _audio_env_start_pipewire
    return
  }
  local dir
  dir=$(mktemp -d "${TMPDIR:-/tmp}/tandemia-pulse.XXXXXX") || return 1
  mkdir -p "$dir/config/pulse" "$dir/state"
  cat >"$dir/config/pulse/daemon.conf" <<EOF
default-sample-rate = $AUDIO_ENV_RATE
alternate-sample-rate = $AUDIO_ENV_RATE
default-sample-channels = 2
avoid-resampling = yes
flat-volumes = no
EOF
  cat >"$dir/client.conf" <<EOF
enable-shm = no
autospawn = no
EOF
  _audio_env_publish "$dir" "$dir/native"
  _audio_env_launch_pulseaudio "$dir" || {
    audio_env_stop "$dir"
    return 1
  }
}

# _audio_env_launch_pulseaudio DIR: starts the PulseAudio server of DIR on its
# socket and waits until its null sink is there (30 s at most).
_audio_env_launch_pulseaudio() {
  local dir=$1
  (
    cd "$dir" || exit 1
    export HOME="$dir" XDG_CONFIG_HOME="$dir/config" XDG_RUNTIME_DIR="$dir"
    export PULSE_RUNTIME_PATH="$dir" PULSE_STATE_PATH="$dir/state"
    # Without an X display the server starts no D-Bus session of its own
    # through X (one that would outlive it).
    unset DISPLAY
    exec pulseaudio -n --daemonize=no --disable-shm=yes --exit-idle-time=-1 \
      --use-pid-file=no --log-target=file:"$dir/server.log" --log-level=notice \
      -L "module-native-protocol-unix socket=$dir/native auth-anonymous=1" \
      -L "module-null-sink sink_name=$AUDIO_ENV_SINK norewinds=1 rate=$AUDIO_ENV_RATE channels=2" \
      </dev/null >/dev/null 2>&1
  ) &
  echo $! >"$dir/server.pid"
  _audio_env_poll 300 _audio_env_settled
  _audio_env_ready && return 0
  echo "audio_env: the PulseAudio server ended, or was not up within 30 s; its log:" >&2
  cat "$dir/server.log" >&2 2>/dev/null || true
  return 1
}

# audio_env_restart SECONDS: the PulseAudio server dies (SIGKILL, as in a
# crash) and, SECONDS later, a new one starts on the same socket, as the
# desktop's own server is started again. The recording, if any, ends with the
# old server. Returns once the new one takes clients.
audio_env_restart() {
  _audio_env_use_dir || return 1
  audio_env_stop_recording
  # The shell's word that its job was killed is not the test's.
  _audio_env_end "$(cat "$AUDIO_ENV_DIR/server.pid" 2>/dev/null)" KILL 2>/dev/null
  rm -f "$AUDIO_ENV_DIR/native"
  sleep "$1"
  _audio_env_launch_pulseaudio "$AUDIO_ENV_DIR"
}

# _audio_env_publish DIR SOCKET: writes DIR/env, what leads the clients to the
# server listening at SOCKET, and reads it here.
_audio_env_publish() {
  cat >"$1/env" <<EOF
export PULSE_SERVER=unix:$2
export PULSE_CLIENTCONFIG=$1/client.conf
export PULSE_SINK=$AUDIO_ENV_SINK
export AUDIO_ENV_DIR=$1
export AUDIO_ENV_SINK=$AUDIO_ENV_SINK
EOF
  # shellcheck disable=SC1091
  source "$1/env"
}

# _audio_env_start_pipewire: audio_env_start for AUDIO_ENV_SERVER=pipewire.
_audio_env_start_pipewire() {
  local tool dir
  for tool in pipewire wireplumber pipewire-pulse pactl dbus-daemon; do
    command -v "$tool" >/dev/null || {
      echo "audio_env: $tool is missing (bash scripts/setup.sh --tests installs it)" >&2
      return 1
    }
  done
  dir=$(mktemp -d "${TMPDIR:-/tmp}/tandemia-pulse.XXXXXX") || return 1
  [ -d "$dir" ] || return 1
  chmod 700 "$dir"
  mkdir -p "$dir/config/pipewire/pipewire.conf.d" "$dir/state"
  cat >"$dir/config/pipewire/pipewire.conf.d/tandemia-rate.conf" <<EOF
context.properties = {
    default.clock.rate = $AUDIO_ENV_RATE
    default.clock.allowed-rates = [ $AUDIO_ENV_RATE ]
}
EOF
  cat >"$dir/client.conf" <<EOF
autospawn = no
EOF
  # wireplumber ends without a D-Bus session: one of their own.
  (
    exec dbus-daemon --session --nofork --nopidfile --address="unix:path=$dir/bus" </dev/null \
      >"$dir/dbus.log" 2>&1
  ) &
  echo $! >"$dir/dbus.pid"
  _audio_env_poll 100 test -S "$dir/bus"
  local daemon
  for daemon in pipewire wireplumber pipewire-pulse; do
    (
      cd "$dir" || exit 1
      export HOME="$dir" XDG_CONFIG_HOME="$dir/config" XDG_STATE_HOME="$dir/state" XDG_RUNTIME_DIR="$dir"
      export PIPEWIRE_RUNTIME_DIR="$dir" DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/bus"
      unset PIPEWIRE_REMOTE PULSE_SERVER
      exec "$daemon" </dev/null >"$dir/$daemon.log" 2>&1
    ) &
    echo $! >"$dir/$daemon.pid"
    # The others connect to pipewire.
    [ "$daemon" != pipewire ] || _audio_env_poll 100 test -S "$dir/pipewire-0"
  done
  _audio_env_publish "$dir" "$dir/pulse/native"
  # The server the checks look at is pipewire-pulse.
  cp "$dir/pipewire-pulse.pid" "$dir/server.pid"
  if _audio_env_poll 300 _audio_env_answers &&
    pactl load-module module-null-sink sink_name="$AUDIO_ENV_SINK" rate="$AUDIO_ENV_RATE" channels=2 \
      >/dev/null 2>"$dir/null-sink.log" &&
    _audio_env_poll 100 _audio_env_ready; then
    return 0
  fi
  echo "audio_env: PipeWire with pipewire-pulse was not up within 30 s; its logs:" >&2
  tail -n 20 "$dir"/*.log >&2 2>/dev/null || true
  audio_env_stop "$dir"
  return 1
}

_audio_env_answers() { pactl info >/dev/null 2>&1; }

_audio_env_ready() {
  _audio_env_alive "$(cat "$AUDIO_ENV_DIR/server.pid" 2>/dev/null)" || return 1
  pactl list short sinks 2>/dev/null | grep -q "[[:space:]]$AUDIO_ENV_SINK[[:space:]]"
}

# Up, or ended: no use waiting longer.
_audio_env_settled() { _audio_env_ready || _audio_env_dead "$(cat "$AUDIO_ENV_DIR/server.pid" 2>/dev/null)"; }

_audio_env_use_dir() {  # [DIR]: reads the environment of DIR when given
  if [ -n "${1:-}" ]; then
    # shellcheck disable=SC1091
    source "$1/env" || return 1
  fi
  [ -n "${AUDIO_ENV_DIR:-}" ] || { echo "audio_env: not started" >&2; return 1; }
}

# audio_env_record OUT.wav [DIR]: records the sink's monitor into OUT.wav until
# audio_env_stop_recording. Returns once parec is connected (within 15 s).
audio_env_record() {
  local out=$1
  _audio_env_use_dir "${2:-}" || return 1
  (
    exec parec -d "$AUDIO_ENV_SINK.monitor" --file-format=wav --format=s16le \
      --rate="$AUDIO_ENV_RATE" --channels=2 --latency-msec=20 "$out" \
      </dev/null >/dev/null 2>"$AUDIO_ENV_DIR/parec.log"
  ) &
  echo $! >"$AUDIO_ENV_DIR/parec.pid"
  if ! _audio_env_poll 150 _audio_env_recording; then
    echo "audio_env: parec did not connect within 15 s" >&2
    cat "$AUDIO_ENV_DIR/parec.log" >&2 2>/dev/null || true
    audio_env_stop_recording
    return 1
  fi
}

_audio_env_recording() {
  _audio_env_alive "$(cat "$AUDIO_ENV_DIR/parec.pid" 2>/dev/null)" || return 1
  [ -n "$(pactl list short source-outputs 2>/dev/null)" ]
}

# audio_env_stop_recording [DIR]: stops parec with SIGINT so it closes the WAV.
audio_env_stop_recording() {
  _audio_env_use_dir "${1:-}" 2>/dev/null || return 0
  local pid
  pid=$(cat "$AUDIO_ENV_DIR/parec.pid" 2>/dev/null) || return 0
  _audio_env_end "$pid" INT
  rm -f "$AUDIO_ENV_DIR/parec.pid"
}

# audio_env_stop [DIR]: stops the recording and the server and removes the
# runtime folder. Does nothing when nothing runs; never fails.
audio_env_stop() {
  _audio_env_use_dir "${1:-}" 2>/dev/null || return 0
  local dir=$AUDIO_ENV_DIR
  audio_env_stop_recording
  local daemon
  for daemon in pipewire-pulse wireplumber pipewire dbus; do
    [ ! -f "$dir/$daemon.pid" ] || _audio_env_end "$(cat "$dir/$daemon.pid")" TERM
  done
  _audio_env_end "$(cat "$dir/server.pid" 2>/dev/null)" TERM
  case "$dir" in
    */tandemia-pulse.*) rm -rf "$dir" ;;
  esac
  unset AUDIO_ENV_DIR PULSE_SERVER PULSE_CLIENTCONFIG PULSE_SINK
  return 0
}

# Run as a program: audio_env.sh start | record OUT DIR | stop-recording DIR | stop DIR
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -u
  case "${1:-}" in
    start) audio_env_start && echo "$AUDIO_ENV_DIR" ;;
    record) audio_env_record "$2" "$3" ;;
    stop-recording) audio_env_stop_recording "$2" ;;
    stop) audio_env_stop "$2" ;;
    *) echo "usage: $0 start | record OUT.wav DIR | stop-recording DIR | stop DIR" >&2; exit 2 ;;
  esac
fi
