#!/usr/bin/env bash
# Installs what is missing (without building ./build), builds the core's fuzz
# targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer) and runs
# each for a bounded time on its seed corpus. Usage: scripts/fuzz.sh [seconds per target, default 60]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
bash "$here/scripts/setup.sh" --tests --no-build >/dev/null
build="$here/build-fuzz"
CC=clang CXX=clang++ cmake -S "$here" -B "$build" -DTANDEMIA_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0
for target in int_conversion tag_reader state_files schedule_file; do
  corpus="$work/$target"
  mkdir -p "$corpus"
  cp "$here/tests/fuzz/corpus/$target/"* "$corpus/"
  echo "fuzzing $target for ${seconds}s"
  if ! (cd "$work" && TMPDIR="$work" "$build/tests/fuzz/fuzz_$target" -max_total_time="$seconds" \
          -max_len=4096 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$corpus" \
          >"$work/$target.log" 2>&1); then
    echo "fuzz_$target found a fault:"
    tail -n 60 "$work/$target.log"
    failed=1
  else
    grep -E 'stat::number_of_executed_units|Done' "$work/$target.log" | tail -n 2 || true
  fi
done
exit $failed
