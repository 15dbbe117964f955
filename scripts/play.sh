#!/usr/bin/env bash
# Installs what is missing, builds Tandemia, installs it into build/stage (so
# that it finds its help page beside it, as an installed copy does) and starts
# it. The player keeps its lists and settings in the folder it is started from.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/setup.sh"
cmake --install "$here/build" --prefix "$here/build/stage" >/dev/null
exec "$here/build/stage/bin/tandemia" "$@"
