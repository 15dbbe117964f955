#!/usr/bin/env bash
# Runs every benchmark and prints one table: each figure, its baseline (taken
# side by side in the same run, since the machine is shared and noisy), its
# goal and PASS or MISS.
#
#   bash scripts/bench.sh
#
# Installs what is missing through scripts/setup.sh --bench (without building
# build/), builds into build-bench (Release, -DTANDEMIA_BENCH=ON) and keeps the
# raw outputs in build-bench/bench-results/. Needs no display or sound card: it
# starts its own Xvfb and PulseAudio servers and, for the freeze figures, a FUSE
# share (tests/support/hang_fs). Takes about fifteen minutes. A
# figure that cannot be measured shows as failed in the table, and the others
# are still taken.
set -euo pipefail
cd "$(dirname "$0")/.." || exit 1
src=$(pwd)
build=$src/build-bench
out=$build/bench-results

bash scripts/setup.sh --bench --no-build

echo "== build (Release) in $build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTANDEMIA_BENCH=ON -DTANDEMIA_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target tandemia bench_lists bench_lists_ui bench_track_start \
  bench_start_freeze bare_window map_wait freeze_probe gapless_floor >"$build/bench-build.log" 2>&1 || { tail -n 30 "$build/bench-build.log"; exit 1; }
# The share that stops answering needs libfuse3; without it the freeze figures
# show as failed.
cmake --build "$build" --target hang_fs >>"$build/bench-build.log" 2>&1 ||
  echo "   hang_fs was not built (libfuse3-dev and fuse3 missing?): see $build/bench-build.log"

rm -rf "$out"
mkdir -p "$out"
results=$out/results.txt
: >"$results"
py=/usr/bin/python3

# failed FIGURE GOAL LOG: a step that gave no figure, as a row of the table.
failed() { echo "RESULT|$1|failed|-|$2|MISS|see $3" >>"$results"; }

echo "== lists of 65,535 rows (Google Benchmark, 5 repetitions, medians)"
# A benchmark that fails leaves its figures out of the JSON, which
# gbench_results.py then reports as failed.
"$build/bench/bench_lists" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_out="$out/lists.json" --benchmark_out_format=json >"$out/lists.txt" 2>&1 ||
  echo "   bench_lists failed: see $out/lists.txt"
QT_QPA_PLATFORM=offscreen "$build/bench/bench_lists_ui" --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true --benchmark_out="$out/lists_ui.json" \
  --benchmark_out_format=json >"$out/lists_ui.txt" 2>"$out/lists_ui.err.log" ||
  echo "   bench_lists_ui failed: see $out/lists_ui.err.log"
"$py" bench/gbench_results.py "$out/lists.json" "$out/lists_ui.json" >>"$results" ||
  failed "Lists of 65,535 rows" "see bench/README.md" "$out/lists.txt"

echo "== track starts: GstMediaDevice against a bare playbin (fakesink, 21 interleaved runs each)"
media=$(mktemp -d "${TMPDIR:-/tmp}/tandemia-bench-media.XXXXXX")
trap 'rm -rf "$media"' EXIT
bash tests/support/make_media.sh "$media/short" 2 tone 440
bash tests/support/make_media.sh "$media/long" 240 tone 440
for set in short long; do
  label=$([ "$set" = short ] && echo "2 s file" || echo "4 min file")
  if "$build/bench/bench_track_start" start "$media/$set" 21 nosync >"$out/track_start_$set.txt" 2>&1; then
    while read -r _ format device bare ratio dlen blen; do
      verdict=$(awk -v r="$ratio" 'BEGIN { print (r <= 1.2) ? "PASS" : "MISS" }')
      echo "RESULT|Track start, .$format, $label (median)|$device ms|bare playbin $bare ms|ratio <= 1.2|$verdict|ratio $ratio; $dlen, $blen" >>"$results"
    done < <(grep '^start ' "$out/track_start_$set.txt")
  else
    echo "RESULT|Track starts, $label|failed|-|ratio <= 1.2|MISS|$(tail -n 1 "$out/track_start_$set.txt")" >>"$results"
  fi
  # The look at a queued file before its hand-over, against the goal itself.
  if "$build/bench/bench_track_start" check "$media/$set" 21 >"$out/queue_check_$set.txt" 2>&1; then
    while read -r _ format median longest; do
      verdict=$(awk -v m="$median" 'BEGIN { print (m <= 50) ? "PASS" : "MISS" }')
      echo "RESULT|Queued file decodable, .$format, $label (median)|$median ms|-|<= 50 ms|$verdict|longest $longest ms" >>"$results"
    done < <(grep '^check ' "$out/queue_check_$set.txt")
  else
    echo "RESULT|Queued file decodable, $label|failed|-|<= 50 ms|MISS|$(tail -n 1 "$out/queue_check_$set.txt")" >>"$results"
  fi
done

echo "== memory over 1,000 track starts"
for kind in device bare; do
  "$build/bench/bench_track_start" memory "$kind" "$media/short" 1000 >>"$out/memory.txt" 2>&1 ||
    echo "   the $kind memory run failed: see $out/memory.txt"
done
read -r _ _ dbefore dafter dgrowth dtrim < <(grep '^memory device' "$out/memory.txt") || true
read -r _ _ _ _ bgrowth btrim < <(grep '^memory bare' "$out/memory.txt") || true
if [ -n "${dgrowth:-}" ]; then
  verdict=$(awk -v g="$dgrowth" 'BEGIN { print (g < 2048) ? "PASS" : "MISS" }')
  echo "RESULT|VmRSS growth over 1,000 starts (4 formats in turn)|$dgrowth kB|bare playbin ${bgrowth:-?} kB|< 2 MB|$verdict|device $dbefore -> $dafter kB; after malloc_trim: device ${dtrim#*=} kB, bare ${btrim#*=} kB" >>"$results"
else
  echo "RESULT|VmRSS growth over 1,000 starts|failed|-|< 2 MB|MISS|$(tail -n 1 "$out/memory.txt")" >>"$results"
fi

echo "== memory and threads over 50 .mid starts, handed over and after a Close, beside a bare playbin"
bash bench/midi_starts.sh "$build/bench/bench_track_start" 50 "$out/midi_starts" 2>"$out/midi_starts.log" |
  tee -a "$results" >/dev/null || failed "Memory and threads over 50 .mid starts" "<= +10 MB, <= +2 threads" "$out/midi_starts.log"

echo "== start-up to the main window mapped (Xvfb, 10 interleaved runs each)"
bash bench/startup.sh "$build/tandemia" "$build/bench/bare_window" "$build/bench/map_wait" 10 \
  2>"$out/startup.log" | tee -a "$results" >/dev/null ||
  failed "Start-up to the main window mapped" "ratio <= 1.5" "$out/startup.log"

echo "== two full lists at start: the window's answers while they load, and the memory stopped"
FREEZE_OUT="$out/full_lists" bash bench/full_lists.sh "$build/tandemia" "$build/bench/bare_window" \
  "$build/bench/freeze_probe" 2>"$out/full_lists.log" | tee -a "$results" >/dev/null ||
  failed "Full lists at start" "<= 25 ms; <= 85 MB" "$out/full_lists.log"

echo "== playing an .mp3 for 30 s, and memory with both lists full"
bash bench/play_cpu.sh "$build/tandemia" 30 2>"$out/play_cpu.log" | tee -a "$results" >/dev/null ||
  failed "CPU and memory while playing" "<= +2 points; < 100 MB" "$out/play_cpu.log"

echo "== the silence between items, beside gst-play-1.0 and the gapless floor"
bash bench/silence.sh "$build/tandemia" "$build/bench/gapless_floor" 2>"$out/silence.log" | tee -a "$results" >/dev/null ||
  failed "Silence between two items" "median <= floor + 5 ms" "$out/silence.log"

echo "== the music after the sound server restarts and after it hangs (10 of each)"
bash bench/server_return.sh "$build/tandemia" 10 2>"$out/server_return.log" | tee -a "$results" >/dev/null ||
  failed "Music after the sound server's return" "<= 5 s" "$out/server_return.log"

echo "== a jump's silence, and REPRODUCIR to sound"
bash bench/jump.sh "$build/tandemia" "$build/bench/gapless_floor" 2>"$out/jump.log" | tee -a "$results" >/dev/null ||
  failed "Silence of a jump" "<= 150 ms" "$out/jump.log"

echo "== threads over 50 .mid starts"
bash bench/midi_threads.sh "$build/tandemia" 50 2>"$out/midi_threads.log" | tee -a "$results" >/dev/null ||
  failed "Threads over 50 .mid starts" "<= 1st + 2" "$out/midi_threads.log"

echo "== wake-ups while stopped (60 s)"
bash bench/idle.sh "$build/tandemia" "$build/bench/bare_window" 60 2>"$out/idle.log" | tee -a "$results" >/dev/null ||
  failed "Idle, stopped: main thread's wake-ups" "<= 1 /s" "$out/idle.log"

echo "== MIDI: the window's freeze at a start, and the memory while one plays"
bash bench/midi.sh "$build/tandemia" "$build/bench/bench_start_freeze" 2>"$out/midi.log" | tee -a "$results" >/dev/null

echo "== the window's longest time without answering (_NET_WM_PING), and threads after 50 hung files"
FREEZE_OUT="$out/freeze" bash bench/freeze.sh "$build/tandemia" "$build/bench/bare_window" \
  "$build/bench/freeze_probe" "$build/bench/hang_fs" 2>"$out/freeze.log" | tee -a "$results" >/dev/null ||
  failed "Longest time without answering" "<= 50 ms" "$out/freeze.log"

echo "== loudness levelling: 2,000 files measured while playing, beside the same run without measuring"
LEVEL_OUT="$out/levelling" bash bench/levelling.sh "$build/tandemia" "$build/bench/bare_window" \
  "$build/bench/freeze_probe" 2>"$out/levelling.log" | tee -a "$results" >/dev/null ||
  failed "Longest time without answering, measuring 2000 files while playing" "<= 50 ms" "$out/levelling.log"

echo "== the head office: the chain's certificate and status over 500 shops"
bash bench/chain.sh "$build/tandemia" 2>"$out/chain.log" | tee -a "$results" >/dev/null ||
  failed "Chain certificate, time" "<= 10 s" "$out/chain.log"

echo
"$py" bench/summary.py "$results" | tee "$out/summary.txt"
