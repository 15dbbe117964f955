#!/usr/bin/env bash
# The main window's longest time without answering, measured from outside
# (freeze_probe: _NET_WM_PING round trips, one at a time, the next 1 ms after
# each answer), while the player plays, in five cases:
#   a. starts of ordinary files (.wav, .mp3, .wma, .mid of 1 s in turn);
#   b. a file on a share that answers each read 200 ms late;
#   c. a file on a share whose reads never answer;
#   d. a share that dies while its file plays;
#   e. 50 files in a row whose reads never answer;
# and the player's threads and descriptors in case e: at its start, after the
# 50 files and once their reads have been released.
#
# The baseline is a bare Qt window (bare_window --title Referencia) pinged by
# the same probe at the same time, under the same load. The shares are
# tests/support/hang_fs (a FUSE file system); the player runs with
# --reproducir, a track list of the case's files and no announcements.
#
#   bash bench/freeze.sh TANDEMIA BARE_WINDOW FREEZE_PROBE HANG_FS
#
# Prints RESULT lines (bench_env.sh); raw outputs go to $FREEZE_OUT when set.
# Stops the share before anything else at its end: a reader blocked on it
# cannot end until then.
set -uo pipefail
source "$(dirname "$0")/bench_env.sh"
[ $# -eq 4 ] || {
  sed -n '2,/^set -uo/p' "$0" | sed '$d' >&2
  exit 2
}
tandemia=$(realpath "$1") bare=$(realpath "$2") probe=$(realpath "$3")
export TANDEMIA_HANG_FS
TANDEMIA_HANG_FS=$(realpath "$4")
title="Tandemia Reproductor multimedia"
hang_fs="$BENCH_SOURCE_DIR/tests/support/hang_fs.sh"
goal=50

bench_init
out=${FREEZE_OUT:-$BENCH_TMP/out}
mkdir -p "$out"
share=
freeze_cleanup() {
  [ -n "$share" ] && bash "$hang_fs" stop "$share"
  _bench_cleanup
}
trap freeze_cleanup EXIT
bench_start_x || exit 1
bench_start_audio || exit 1

media="$BENCH_TMP/media"
source_dir="$BENCH_TMP/share-source"
mkdir -p "$source_dir"
bash "$BENCH_SOURCE_DIR/tests/support/make_media.sh" "$media" 1 one 440 >/dev/null || exit 1
bash "$BENCH_SOURCE_DIR/tests/support/make_media.sh" "$media" 6 six 550 >/dev/null || exit 1
bash "$BENCH_SOURCE_DIR/tests/support/make_media.sh" "$media" 20 long20 330 >/dev/null || exit 1
cp "$media/six.mp3" "$source_dir/slow.mp3"
cp "$media/one.mp3" "$source_dir/hung.mp3"
cp "$media/long20.mp3" "$source_dir/dies.mp3"
for ((i = 1; i <= 50; i++)); do cp "$media/one.mp3" "$source_dir/$(printf 'hung%02d.mp3' "$i")"; done
share="$BENCH_TMP/share"
HANG_FS_OWNER=$$ bash "$hang_fs" start "$source_dir" "$share" >/dev/null || {
  rc=$?
  share=
  bench_result "Window's longest time without answering" "failed" "-" "<= $goal ms" "MISS" "no hanging share here"
  exit $rc
}
ctl() { bash "$hang_fs" ctl "$share" "$@"; }

# The probe, fed its commands through a pipe; the bare window beside the player.
bench_start_probe "$probe" "$title" "$out" "Window's longest time without answering" "<= $goal ms"

# A config.ini of N tracks between breaks, M announcements and random order R,
# and a list file of PATHs, as the player saves them.
write_config() { printf '1\r\n1\r\n1\r\n%s\r\n%s\r\n%s\r\n' "$2" "$3" "$4" >"$1"; }
write_list() {
  local file=$1 path
  shift
  : >"$file"
  for path in "$@"; do printf '\r\n%s\r\n' "$path" >>"$file"; done
}

player=
# play CASE PATH...: starts the player on a track list of PATHs and waits for
# its main window to be pinged.
play() {
  local name=$1 dir before
  shift
  dir=$(bench_home "player")
  write_config "$dir/run/config.ini" 100 1 0
  write_list "$dir/run/lista_1.dat" "$@"
  before=$(found "${title// /_}")
  bench_run_in "$dir" "$tandemia" --reproducir </dev/null >"$out/$name.out.log" 2>"$out/$name.err.log" &
  player=$!
  BENCH_PIDS+=("$player")
  player_dir=$dir
  e2e_poll 150 found_more "${title// /_}" "$before" || {
    echo "bench: the main window of case $name was not found" >&2
    return 1
  }
}
# finish CASE: revives the share (every read waiting is answered) and ends the player.
finish() {
  ctl revive >/dev/null
  _e2e_end "$player"
  cp -f "$player_dir"/run/registro-*.csv "$out/$1.log.csv" 2>/dev/null
  player=
}
mark() { echo "mark $1" >&3; }
end_segment() {
  echo end >&3
  e2e_poll 20 segment_printed "$1" || true
}
segment_printed() { [ "$(grep -c "^segment $1 " "$out/probe.txt")" -ge 2 ]; }
threads() { ls "/proc/$player/task" 2>/dev/null | wc -l; }
descriptors() { ls "/proc/$player/fd" 2>/dev/null | wc -l; }
sink_inputs() { pactl list short sink-inputs 2>/dev/null | wc -l; }
playing() { [ "$(sink_inputs)" -ge 1 ]; }

# report CASE LABEL NOTE: the case's row, from the probe's segment lines.
report() {
  local line bare_line max p99 median answers bmax bp99 bmedian
  line=$(grep "^segment $1 ${title// /_} " "$out/probe.txt" | tail -n 1)
  bare_line=$(grep "^segment $1 Referencia " "$out/probe.txt" | tail -n 1)
  read -r _ _ _ max p99 median answers <<<"$line"
  read -r _ _ _ bmax bp99 bmedian _ <<<"$bare_line"
  if [ -z "${max:-}" ] || [ "${answers:-0}" -eq 0 ]; then
    bench_result "Longest time without answering: $2" "failed" "-" "<= $goal ms" "MISS" "no answers; see $out/probe.txt"
    return
  fi
  bench_result "Longest time without answering: $2" "$max ms" "bare window $bmax ms (p99 $bp99, median $bmedian)" \
    "<= $goal ms" "$(bench_verdict "$max" "<=" "$goal")" "p99 $p99, median $median ms, $answers answers; $3"
}
log_lines() { cat "$out/$1.log.csv" 2>/dev/null | tail -n +2 | wc -l; }

one=("$media/one.wav" "$media/one.mp3" "$media/one.wma" "$media/one.mid")

# --- a. starts of ordinary files ---
if play starts "${one[@]}" "${one[@]}" "${one[@]}"; then
  sleep 1
  mark starts
  sleep 15
  end_segment starts
  finish starts
  report starts "starts of ordinary files" "12 files of 1 s (.wav, .mp3, .wma, .mid) in turn; $(log_lines starts) lines in the play log"
fi

# --- b. a file read at 200 ms a read ---
ctl slow slow.mp3 200 >/dev/null
if play slow "$media/one.wav" "$media/one.mp3" "$share/slow.mp3" "$media/one.wav" "$media/one.mp3"; then
  sleep 1
  mark slow
  sleep 20
  end_segment slow
  finish slow
  report slow "a file read at 200 ms a read" "6 s .mp3, each read answered 200 ms late, between 1 s files; $(log_lines slow) lines in the play log"
fi

# --- c. a file that never answers ---
ctl block-read hung.mp3 >/dev/null
if play hung "$media/one.wav" "$media/one.mp3" "$share/hung.mp3" "$media/one.wav" "$media/one.mp3"; then
  sleep 1
  mark hung
  sleep 15
  parked=$(ctl status)
  end_segment hung
  finish hung
  report hung "a file whose reads never answer" "between 1 s files; $parked requests waiting at the end; $(log_lines hung) lines in the play log"
fi

# --- d. a share that dies mid-track ---
if play dies "$share/dies.mp3" "$media/one.wav" "$media/one.mp3"; then
  sleep 1
  mark dies
  if e2e_poll 100 playing; then
    sleep 2
    ctl die >/dev/null
    sleep 15
  fi
  end_segment dies
  finish dies
  report dies "a share that dies mid-track" "a 20 s .mp3 on the share, dead 2 s after it began to play, then 1 s files; $(log_lines dies) lines in the play log"
fi

# --- e. 50 hung files in a row, and the threads and descriptors ---
hung=()
for ((i = 1; i <= 50; i++)); do
  name=$(printf 'hung%02d.mp3' "$i")
  ctl block-read "$name" >/dev/null
  hung+=("$share/$name")
done
# The play log's lines that name FILE (a file name, no folder), and a wait for them.
logged() { cat "$player_dir"/run/registro-*.csv 2>/dev/null | grep -c "/$1;"; }
logged_at_least() { [ "$(logged "$1")" -ge "$2" ]; }
# All three counts are taken a second into the start of a local file: the 6 s
# .wav before the hung files, the 1 s .wav after them, and the 6 s .wav again
# when the list comes round, after the reads were released.
if play fifty "$media/six.wav" "${hung[@]}" "$media/one.wav" "$media/one.mp3"; then
  sleep 1
  mark fifty
  e2e_poll 100 logged_at_least six.wav 1
  sleep 1
  t0=$(threads) f0=$(descriptors)
  e2e_poll 1200 logged_at_least one.wav 1
  t1=$(threads) f1=$(descriptors) parked=$(ctl status) passed=$(logged 'hung[0-9]*.mp3')
  end_segment fifty
  report fifty "50 files in a row whose reads never answer" "after a 6 s .wav; $passed of them passed over; $parked requests waiting at the end"
  ctl revive >/dev/null
  e2e_poll 200 logged_at_least six.wav 2
  sleep 1
  t2=$(threads) f2=$(descriptors)
  finish fifty
  for what in threads descriptors; do
    if [ "$what" = threads ]; then a=$t0 b=$t1 c=$t2; else a=$f0 b=$f1 c=$f2; fi
    verdict=$(awk -v a="$a" -v b="$b" -v c="$c" 'BEGIN { print (b - a <= 10 && c <= a) ? "PASS" : "MISS" }')
    bench_result "Player's $what: start, after 50 hung files, once released" "$a, $b ($(printf %+d $((b - a)))), $c" \
      "the start" "<= start + 10; back to the start" "$verdict" \
      "$parked requests were waiting on the share after the 50; counted 1 s into a local file's start each time"
  done
fi
echo quit >&3
