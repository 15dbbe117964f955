#!/usr/bin/env bash
# The README path check on a small tree of its own: it passes what is there,
# leaves aside what is not of the tree, and names each path that is missing.
set -uo pipefail
check=$(dirname "$0")/readme_paths.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/feature/core" "$work/docs"
touch "$work/feature/core/rows.h" "$work/feature/core/rows.cpp"
failed=0

# expect CASE STATUS TEXT [MISSING]: a README of TEXT makes the check end with
# STATUS, and print MISSING when given.
expect() {
  local out status
  printf '%s\n' "$3" >"$work/docs/README.md"
  out=$(bash "$check" "$work" "$work/docs/README.md" 2>&1)
  status=$?
  if [ "$status" != "$2" ] || { [ -n "${4:-}" ] && ! grep -qF -- "$4" <<<"$out"; }; then
    echo "FAIL $1: status $status (expected $2), output:"
    echo "$out"
    failed=1
  else
    echo "ok   $1"
  fi
}

expect "a file, a folder, a pattern and choices" 0 \
  'see `feature/core/rows.h`, `feature/core/`, `feature/core/rows.*` and `feature/core/rows.{h,cpp}`'
expect "paths not of the tree are left aside" 0 'reads `/proc/self/mountinfo`, writes `build/x.txt`, runs `cmake --build`'
expect "a moved file" 1 'the rows (`feature/core/rows.h`, `other/core/rows.h`, `feature/ui/rows.*`)' \
  "README.md:1: feature/ui/rows.* is not in the tree"
expect "one choice missing" 1 $'line one\n`feature/core/rows.{h,cpp,txt}`' \
  "README.md:2: feature/core/rows.{h,cpp,txt} is not in the tree"
expect "a pattern that matches nothing" 1 '`feature/core/*.txt`' "feature/core/*.txt is not in the tree"
exit "$failed"
