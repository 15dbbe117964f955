#!/usr/bin/env bash
# The include check on a small tree of its own: it passes a tree that keeps to
# its rules and fails each kind of fault, naming the file and line.
set -uo pipefail
check=$(dirname "$0")/include_rules.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# tree: a feature with a core and a ui folder, and a shell above them; the ui
# may include the core, the core one header of the shell's.
make_tree() {
  rm -rf "$work/src"
  mkdir -p "$work/src/feature/core" "$work/src/feature/ui" "$work/src/shell" "$work/src/tests/x"
  printf '#pragma once\n#include <string>\n#include <sys/stat.h>\n' >"$work/src/feature/core/rows.h"
  printf '#include "feature/core/rows.h"\n#include "shell/names.h"\n' >"$work/src/feature/core/rows.cpp"
  printf '#pragma once\n#include <QWidget>\n#include "feature/core/rows.h"\n' >"$work/src/feature/ui/view.h"
  printf '#pragma once\n' >"$work/src/shell/names.h"
  printf '#include "feature/ui/view.h"\n#include "shell/names.h"\n' >"$work/src/shell/main.cpp"
  printf '#include "shell/anything.h"\n' >"$work/src/tests/x/ignored.cpp"
  cat >"$work/rules.txt" <<'EOF'
feature/core shell/names.h
feature/ui feature/core
shell feature/ui feature/core
EOF
}

# expect CASE STATUS [TEXT]: the check ends with STATUS and prints TEXT.
expect() {
  local out status
  out=$(bash "$check" "$work/rules.txt" "$work/src" 2>&1)
  status=$?
  if [ "$status" != "$2" ] || { [ -n "${3:-}" ] && ! grep -qF -- "$3" <<<"$out"; }; then
    echo "FAIL $1: status $status (expected $2), output:"
    echo "$out"
    failed=1
  else
    echo "ok   $1"
  fi
}

make_tree
expect "a tree within its rules" 0

make_tree
printf '#include "shell/names.h"\n' >>"$work/src/feature/ui/view.h"
expect "a header of a folder not declared" 1 "feature/ui/view.h:4: includes \"shell/names.h\""

make_tree
printf '#include "shell/other.h"\n' >>"$work/src/feature/core/rows.cpp"
expect "another header of a folder of which one header is allowed" 1 "feature/core/rows.cpp:3"

make_tree
printf '#include <QString>\n' >>"$work/src/feature/core/rows.h"
expect "Qt in a core folder" 1 "feature/core/rows.h:4: includes <QString>"

make_tree
printf '#include <gst/gst.h>\n' >>"$work/src/feature/core/rows.cpp"
expect "GStreamer in a core folder" 1 "includes <gst/gst.h>"

make_tree
printf '#include <glib.h>\n' >>"$work/src/feature/core/rows.cpp"
expect "GLib in a core folder" 1 "includes <glib.h>"

make_tree
printf '#include "../ui/view.h"\n' >>"$work/src/feature/core/rows.cpp"
expect "a path that climbs out of its folder" 1 "without \"..\""

make_tree
mkdir -p "$work/src/other/core"
printf '#pragma once\n' >"$work/src/other/core/thing.h"
expect "a folder of sources without a rule" 1 "other/core: holds sources"

exit $failed
