#!/usr/bin/env bash
# Shared by the timing scripts: a private Xvfb display, a private PulseAudio
# server (tests/support/audio_env.sh), a private home for each program run,
# and the RESULT lines that scripts/bench.sh gathers into its table.
#
#   source bench/bench_env.sh
#   bench_init            # temporary folder $BENCH_TMP, clean-up trap
#   bench_start_x         # Xvfb on a free display, exports DISPLAY
#   bench_start_audio     # exports PULSE_SERVER etc.
#   bench_result NAME VALUE BASELINE GOAL VERDICT NOTE
#
# Every wait is bounded; everything started here is stopped by the trap.

BENCH_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
BENCH_SOURCE_DIR=$(cd "$BENCH_DIR/.." && pwd)
BENCH_XVFB_PID=
BENCH_AUDIO=0
BENCH_PIDS=()
# The end-to-end tests' helpers: the log line (e2e_log), bounded polls
# (e2e_poll), whether a process lives (_e2e_alive, _e2e_dead), its end
# (_e2e_end: SIGTERM, SIGKILL after 5 s), and the places of the windows'
# controls, by name (e2e_at main.SpeedButton4).
source "$BENCH_SOURCE_DIR/tests/e2e/lib.sh"

# bench_result NAME VALUE BASELINE GOAL VERDICT NOTE: one line of the table.
bench_result() { printf 'RESULT|%s|%s|%s|%s|%s|%s\n' "$@"; }

bench_init() {
  BENCH_TMP=$(mktemp -d "${TMPDIR:-/tmp}/tandemia-bench.XXXXXX") || exit 1
  trap '_bench_cleanup' EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
}

_bench_cleanup() {
  local pid
  for pid in "${BENCH_PIDS[@]}"; do _e2e_end "$pid"; done
  if [ "$BENCH_AUDIO" = 1 ]; then audio_env_stop; fi
  [ -n "$BENCH_XVFB_PID" ] && _e2e_end "$BENCH_XVFB_PID"
  case "${BENCH_TMP:-}" in */tandemia-bench.*) rm -rf "$BENCH_TMP" ;; esac
}

_bench_display_up() { _e2e_alive "$BENCH_XVFB_PID" && xdpyinfo >/dev/null 2>&1; }

bench_start_x() {
  local n
  for ((n = 120; n < 180; n++)); do
    { [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; } && continue
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp -noreset >"$BENCH_TMP/xvfb.log" 2>&1 &
    BENCH_XVFB_PID=$!
    export DISPLAY=":$n"
    e2e_poll 100 _bench_display_up && return 0
    _e2e_end "$BENCH_XVFB_PID"
    BENCH_XVFB_PID=
  done
  echo "bench: no Xvfb display could be started" >&2
  return 1
}

bench_start_audio() {
  # shellcheck source=../tests/support/audio_env.sh
  source "$BENCH_SOURCE_DIR/tests/support/audio_env.sh"
  audio_env_start || return 1
  BENCH_AUDIO=1
}

# bench_home NAME: a private home for the runs named NAME, kept from one run
# to the next as a user's is (GStreamer's plugin registry and Qt's caches live
# there; without them every start would rebuild them), and a fresh, empty
# start folder DIR/run for each run; prints DIR. Use with bench_run_in.
bench_home() {
  local dir="$BENCH_TMP/$1"
  rm -rf "$dir/run"
  mkdir -p "$dir/run" "$dir/home/.config" "$dir/runtime"
  chmod 700 "$dir/runtime"
  echo "$dir"
}

# bench_run_in DIR COMMAND...: runs COMMAND in DIR/run with DIR's private
# home, in place of the calling shell: call it with "&" (then $! is the
# program's own pid) or inside $(...).
bench_run_in() {
  local dir=$1
  shift
  cd "$dir/run" || exit 1
  HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" XDG_RUNTIME_DIR="$dir/runtime" \
    QT_QPA_PLATFORM=xcb exec "$@"
}

# bench_full_list FILE KIND ROWS: a list file of ROWS rows as the player saves
# them, one marker in seven, ~63-byte paths under /home/tienda/Musica/KIND
# (which is not there, so every row is shown as missing its file); appended to
# FILE.
bench_full_list() {
  awk -v kind="$2" -v n="$3" 'BEGIN { for (i = 0; i < n; i++)
    printf "%s\r\n/home/tienda/Musica/%s/Artista %03d/Pista %05d - Cancion.mp3\r\n",
      (i % 7 ? " " : "03:25"), kind, i % 500, i }' >>"$1"
}

# Process figures from /proc: CPU ticks (utime + stime) and VmRSS in kB.
bench_cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null; }
bench_rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status" 2>/dev/null; }

# bench_median VALUES...: the median, as a decimal number.
bench_median() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.1f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# bench_verdict VALUE OP GOAL: PASS or MISS (OP is "<" or "<=").
bench_verdict() {
  awk -v v="$1" -v op="$2" -v g="$3" 'BEGIN { ok = (op == "<") ? (v < g) : (v <= g); print ok ? "PASS" : "MISS" }'
}

# bench_start_probe PROBE TITLE OUT FIGURE GOAL: starts the freeze probe on the
# window TITLE, fed its commands on descriptor 3, its findings in
# OUT/probe.txt, and beside it the bare window BARE (from $bare) that it
# measures too; the functions found NAME and found_more NAME N count its
# findings. A probe or bare window that does not come up is the figure's
# failure (FIGURE, GOAL) and ends the script.
bench_start_probe() {
  local probe=$1 title=$2 out=$3 figure=$4 goal=$5 probe_pid
  mkfifo "$BENCH_TMP/probe.in"
  "$probe" "$title" Referencia <"$BENCH_TMP/probe.in" >"$out/probe.txt" 2>"$out/probe.err" &
  probe_pid=$!
  BENCH_PIDS+=("$probe_pid")
  exec 3>"$BENCH_TMP/probe.in"
  sleep 0.3
  _e2e_alive "$probe_pid" || {
    bench_result "$figure" "failed" "-" "$goal" "MISS" "$(cat "$out/probe.err")"
    exit 1
  }
  QT_QPA_PLATFORM=xcb "$bare" --title Referencia </dev/null >/dev/null 2>"$out/bare.err.log" &
  BENCH_PIDS+=("$!")
  e2e_poll 100 found_more Referencia 0 || {
    bench_result "$figure" "failed" "-" "$goal" "MISS" "the bare window was not found"
    exit 1
  }
}
found() { grep -c "^found $1 " "$out/probe.txt"; }
found_more() { [ "$(found "$1")" -gt "$2" ]; }
