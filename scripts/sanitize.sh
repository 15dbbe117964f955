#!/usr/bin/env bash
# Installs what is missing (without building ./build), builds Tandemia with
# AddressSanitizer and UndefinedBehaviorSanitizer into ./build-asan and runs
# the unit, widget, device and integration tests there, all but the memory
# soaks (label soak), whose resident-memory figures mean nothing under ASan.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/setup.sh" --tests --no-build >/dev/null
build="$here/build-asan"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DTANDEMIA_SANITIZE=ON >/dev/null
cmake --build "$build" -j"$(nproc)"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$here/tests/support/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
ctest --output-on-failure -j"$(nproc)" -L 'unit|widget|device|integration' -LE soak --timeout 900
