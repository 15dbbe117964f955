#!/usr/bin/env bash
# Installs what is missing, builds Tandemia and starts it. The player keeps its
# lists and settings in the folder it is started from.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/setup.sh"
exec "$here/build/tandemia"
