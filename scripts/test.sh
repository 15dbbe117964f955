#!/usr/bin/env bash
# Installs what is missing (the test tools included), builds Tandemia and runs
# every test: the core, the media device, the windows and the end-to-end runs.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/setup.sh" --tests
cd "$here/build"
ctest --output-on-failure -j"$(nproc)" --timeout 900
