#!/usr/bin/env bash
# Runs every benchmark and prints one table: each figure, its baseline (taken
# side by side in the same run, since the machine is shared and noisy), its
# goal and PASS or MISS.
#
#   bash scripts/bench.sh
#
# Installs what is missing through scripts/setup.sh --tests, builds into
# build-bench (Release, -DTANDEMIA_BENCH=ON) and keeps the raw outputs in
# build-bench/bench-results/. Needs no display or sound card: it starts its
# own Xvfb and PulseAudio servers. Takes about five minutes.
set -uo pipefail
cd "$(dirname "$0")/.."
src=$(pwd)
build=$src/build-bench
out=$build/bench-results

need=(libbenchmark-dev libx11-dev time gstreamer1.0-plugins-base-apps gstreamer1.0-tools python3-numpy
      xvfb xdotool x11-utils sox pulseaudio pulseaudio-utils qt6-base-dev libgstreamer1.0-dev
      gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-plugins-ugly gstreamer1.0-libav)
for p in "${need[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    echo "== set-up: $p is missing; running scripts/setup.sh --tests"
    bash scripts/setup.sh --tests || exit 1
    break
  fi
done

echo "== build (Release) in $build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTANDEMIA_BENCH=ON -DTANDEMIA_TESTS=OFF >/dev/null || exit 1
cmake --build "$build" -j"$(nproc)" --target tandemia bench_lists bench_lists_ui bench_track_start \
  bench_start_freeze bare_window map_wait >"$build/bench-build.log" 2>&1 || { tail -n 30 "$build/bench-build.log"; exit 1; }

rm -rf "$out"
mkdir -p "$out"
results=$out/results.txt
: >"$results"
py=/usr/bin/python3

echo "== lists of 65,535 rows (Google Benchmark, 5 repetitions, medians)"
"$build/bench/bench_lists" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_out="$out/lists.json" --benchmark_out_format=json >"$out/lists.txt" 2>&1
QT_QPA_PLATFORM=offscreen "$build/bench/bench_lists_ui" --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true --benchmark_out="$out/lists_ui.json" \
  --benchmark_out_format=json >"$out/lists_ui.txt" 2>"$out/lists_ui.err.log"
"$py" bench/gbench_results.py "$out/lists.json" "$out/lists_ui.json" >>"$results"

echo "== track starts: GstMediaDevice against a bare playbin (fakesink, 21 interleaved runs each)"
media=$(mktemp -d "${TMPDIR:-/tmp}/tandemia-bench-media.XXXXXX")
trap 'rm -rf "$media"' EXIT
bash tests/support/make_media.sh "$media/short" 2 tone 440 || exit 1
bash tests/support/make_media.sh "$media/long" 240 tone 440 || exit 1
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
done

echo "== memory over 1,000 track starts"
for kind in device bare; do
  "$build/bench/bench_track_start" memory "$kind" "$media/short" 1000 >>"$out/memory.txt" 2>&1
done
read -r _ _ dbefore dafter dgrowth dtrim < <(grep '^memory device' "$out/memory.txt")
read -r _ _ _ _ bgrowth btrim < <(grep '^memory bare' "$out/memory.txt")
if [ -n "${dgrowth:-}" ]; then
  verdict=$(awk -v g="$dgrowth" 'BEGIN { print (g < 2048) ? "PASS" : "MISS" }')
  echo "RESULT|VmRSS growth over 1,000 starts (4 formats in turn)|$dgrowth kB|bare playbin ${bgrowth:-?} kB|< 2 MB|$verdict|device $dbefore -> $dafter kB; after malloc_trim: device ${dtrim#*=} kB, bare ${btrim#*=} kB" >>"$results"
else
  echo "RESULT|VmRSS growth over 1,000 starts|failed|-|< 2 MB|MISS|$(tail -n 1 "$out/memory.txt")" >>"$results"
fi

echo "== start-up to the main window mapped (Xvfb, 10 interleaved runs each)"
bash bench/startup.sh "$build/tandemia" "$build/bench/bare_window" "$build/bench/map_wait" 10 \
  2>"$out/startup.log" | tee -a "$results" >/dev/null

echo "== playing an .mp3 for 30 s, and memory with both lists full"
bash bench/play_cpu.sh "$build/tandemia" 30 2>"$out/play_cpu.log" | tee -a "$results" >/dev/null

echo "== the silence between items"
bash bench/silence.sh "$build/tandemia" 2>"$out/silence.log" | tee -a "$results" >/dev/null

echo "== MIDI: the window's freeze at a start, and the memory while one plays"
bash bench/midi.sh "$build/tandemia" "$build/bench/bench_start_freeze" 2>"$out/midi.log" | tee -a "$results" >/dev/null

echo
"$py" bench/summary.py "$results" | tee "$out/summary.txt"
