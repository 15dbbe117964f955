#!/usr/bin/env bash
# Holds the C++ sources to the house style in .clang-format:
#
#   source_format.sh SOURCE_DIR
#
# Lists each file that clang-format would change, with the first of its
# changes, and fails when there is any. Skips (77) without clang-format 14,
# the version of Debian 12 that the style was set with: other versions lay
# some lines out otherwise.
set -uo pipefail
root=${1:?usage: source_format.sh SOURCE_DIR}
cd "$root" || { echo "source_format: no folder $root" >&2; exit 2; }
tool=$(command -v clang-format-14 || command -v clang-format) ||
  { echo "source_format: clang-format is not installed" >&2; exit 77; }
version=$("$tool" --version)
[[ $version =~ version\ 14\. ]] ||
  { echo "source_format: the style is set for clang-format 14, not: $version" >&2; exit 77; }

mapfile -d '' files < <(find . \( -path './build*' -o -path ./.git \) -prune -o \
                          -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
faults=0
for file in "${files[@]}"; do
  if ! out=$("$tool" --dry-run -Werror "$file" 2>&1); then
    echo "$out" | head -3
    faults=$((faults + 1))
  fi
done
if [ "$faults" -gt 0 ]; then
  echo "source_format: $faults files differ from .clang-format; run: clang-format -i FILE"
  exit 1
fi
echo "source_format: ${#files[@]} files follow .clang-format"
