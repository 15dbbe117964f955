#!/usr/bin/env bash
# Launches the player RUNS times against one private Xvfb display, each time
# until its main window is mapped (then SIGTERM), and counts the launches that
# did not get there: killed by a signal (an abort), exited, or not mapped in
# time. The output of every failed launch, and its core file when one was
# written, are kept in KEEP (default: a folder under $TMPDIR, printed at the
# end). Exits 0 when every launch mapped its window.
#
#   bash bench/startup_aborts.sh TANDEMIA MAP_WAIT [RUNS] [KEEP]
#
# Set JOBS=N to run N launches at a time on the same display (a busier
# machine, as the shop PC's start-up with the desktop's own programs is).
# Extra environment for the player goes through the environment as usual,
# e.g. QT_DEBUG_PLUGINS=1.
set -uo pipefail
source "$(dirname "$0")/bench_env.sh"
tandemia=$(realpath "$1") map_wait=$(realpath "$2") runs=${3:-1000}
keep=${4:-} jobs=${JOBS:-1}
title="Tandemia Reproductor multimedia"

bench_init
bench_start_x || exit 1
bench_start_audio || exit 1
if [ -z "$keep" ]; then keep=$(mktemp -d "${TMPDIR:-/tmp}/tandemia-startup-aborts.XXXXXX") || exit 1; fi
mkdir -p "$keep"

# One launch in its own start folder (the home is shared, as a user's is, so
# that GStreamer's registry and the font caches are warm). Prints one word.
one() {  # INDEX
  local slot=$(($1 % jobs)) dir out rc
  dir=$(bench_home "slot$slot")
  out="$dir/out.log"
  (ulimit -c unlimited; bench_run_in "$dir" "$map_wait" 20000 "$title" "$tandemia") >"$out" 2>&1
  rc=$?
  case $rc in
    0) echo mapped; return ;;
    3) echo killed ;;
    *) echo failed ;;
  esac
  mkdir -p "$keep/$1"
  cp "$out" "$keep/$1/output.log"
  for core in "$dir"/run/core*; do [ -e "$core" ] && mv "$core" "$keep/$1/"; done
}

started=$(date +%s)
mapped=0 killed=0 failed=0
for ((i = 0; i < runs; i += jobs)); do
  pids=()
  for ((j = i; j < i + jobs && j < runs; j++)); do
    one "$j" >"$BENCH_TMP/result.$j" &
    pids+=($!)
  done
  wait "${pids[@]}"
  for ((j = i; j < i + jobs && j < runs; j++)); do
    r=$(cat "$BENCH_TMP/result.$j")
    case $r in
      mapped) mapped=$((mapped + 1)) ;;
      killed) killed=$((killed + 1)); e2e_log "launch $j: killed by a signal ($(grep -m 1 -v '^map_wait' "$keep/$j/output.log"))" ;;
      *) failed=$((failed + 1)); e2e_log "launch $j: $(tail -n 1 "$keep/$j/output.log")" ;;
    esac
  done
  if (((i / jobs + 1) % 50 == 0)); then e2e_log "$((i + jobs)) launches: $killed killed, $failed failed"; fi
done
seconds=$(($(date +%s) - started))
echo "launches: $runs, mapped: $mapped, killed by a signal: $killed, other failures: $failed, $seconds s"
[ "$killed" -eq 0 ] && [ "$failed" -eq 0 ] && rmdir "$keep" 2>/dev/null
[ -d "$keep" ] && echo "failed launches kept in $keep"
[ "$mapped" -eq "$runs" ]
