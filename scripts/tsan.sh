#!/usr/bin/env bash
# Installs what is missing (without building ./build), builds the core's tests
# (test_text, test_system, test_lists, test_display, test_playback, test_library,
# test_levelling, test_report, test_shell_core) and the GStreamer device's
# (test_device) with clang and ThreadSanitizer into ./build-tsan and runs them
# there. GLib and GStreamer are not built with it: what it sees inside them is
# suppressed in tests/support/tsan.supp, by library only.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/setup.sh" --tests --no-build >/dev/null
build="$here/build-tsan"
CC=clang CXX=clang++ cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTANDEMIA_SANITIZE=thread >/dev/null
targets=(test_text test_system test_lists test_display test_playback test_library test_levelling test_report test_shell_core test_device)
if grep -q '^FUSE3_FOUND:INTERNAL=1' "$build/CMakeCache.txt"; then targets+=(hang_fs); fi
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"
# halt_on_error=0: every race of a test is told, and the test still fails
# (exit code 66) when one was.
export TSAN_OPTIONS="suppressions=$here/tests/support/tsan.supp:second_deadlock_stack=1:halt_on_error=0:print_suppressions=0"
# Where the kernel spreads mappings more widely than this ThreadSanitizer
# knows (vm.mmap_rnd_bits above 28), it stops at the start ("unexpected memory
# mapping"); the tests then run with address randomisation off, if they may.
run=()
if [[ "$(cat /proc/sys/vm/mmap_rnd_bits 2>/dev/null || echo 28)" -gt 28 ]] && setarch "$(uname -m)" -R true 2>/dev/null; then
  run=(setarch "$(uname -m)" -R)
fi
cd "$build"
# Only what was built: the tests of the programs above and the checks (labels
# unit and device), without the permission re-runs of the programs not built.
# The device's tests play in real time (a MIDI file is synthesised as it
# plays), which a machine's every core running instrumented code cannot keep
# up with: they run after the core's, one for every four cores (at least one,
# at most four).
"${run[@]}" ctest --output-on-failure -j"$(nproc)" -L unit \
  -E '^test_(widgets|integration)_without_permission$' --timeout 600
device_jobs=$(($(nproc) / 4))
((device_jobs < 1)) && device_jobs=1
((device_jobs > 4)) && device_jobs=4
"${run[@]}" ctest --output-on-failure -j"$device_jobs" -L device --timeout 600
