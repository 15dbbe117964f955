#!/usr/bin/env bash
# Runs a test binary as an ordinary user, so that tests of files and folders
# without permission mean something when the suite runs as root. As any other
# user it runs the binary as it is.
# Usage: as_other_user.sh BINARY [ARGS...]
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then exec "$@"; fi
work="$(mktemp -d)"
chmod 0777 "$work"
trap 'rm -rf "$work"' EXIT
cd "$work"
TMPDIR="$work" HOME="$work" setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$@"
