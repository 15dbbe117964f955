#!/usr/bin/env bash
# Holds every #include of the program's folders against the dependencies the
# build declares (include_rules.txt, written by cmake/folder_libraries.cmake):
#
#   include_rules.sh RULES SOURCE_DIR
#
# RULES has one line per folder: the folder, then each folder or single header
# it may include. A quoted include must name its file from the source root
# ("lists/core/play_list.h"), in the folder itself or in one it may include;
# "../" is never allowed. The core folders (*/core) include no Qt, GStreamer or
# GLib header. Every folder that holds sources must have a line. Prints each
# fault as FILE:LINE: ... and fails when there is any.
set -uo pipefail
rules=${1:?usage: include_rules.sh RULES SOURCE_DIR}
root=${2:?usage: include_rules.sh RULES SOURCE_DIR}
[ -r "$rules" ] || { echo "include_rules: cannot read $rules" >&2; exit 2; }
cd "$root" || { echo "include_rules: no folder $root" >&2; exit 2; }

faults=0
fault() {
  echo "$1"
  faults=$((faults + 1))
}

declare -A declared=()
while read -r folder allowed; do
  [ -n "$folder" ] || continue
  declared[$folder]=1
  shopt -s nullglob
  files=("$folder"/*.h "$folder"/*.cpp)
  shopt -u nullglob
  [ ${#files[@]} -gt 0 ] || continue
  while IFS=: read -r file line text; do
    if [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]*)\" ]]; then
      target=${BASH_REMATCH[1]}
      if [[ $target == *..* ]]; then
        fault "$file:$line: includes \"$target\": name it from the source root, without \"..\""
        continue
      fi
      dir=$(dirname "$target")
      ok=0
      [ "$dir" = "$folder" ] && ok=1
      for a in $allowed; do
        [ "$dir" = "$a" ] || [ "$target" = "$a" ] && ok=1
      done
      [ $ok = 1 ] ||
        fault "$file:$line: includes \"$target\", but $folder may include only its own folder and: ${allowed:-nothing else}"
    elif [[ $folder == */core && $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<((Q|gst/|glib|gio/|gobject/)[^\>]*)\> ]]; then
      fault "$file:$line: includes <${BASH_REMATCH[1]}>: the core is plain C++, without Qt, GStreamer or GLib"
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include' "${files[@]}" /dev/null)
done <"$rules"

# Every folder of the program's sources is one of the declared folders.
while read -r dir; do
  dir=${dir#./}
  [ -n "${declared[$dir]:-}" ] ||
    fault "$dir: holds sources but has no line in $(basename "$rules"): give it a library and its dependencies"
done < <(find . -path ./tests -prune -o -path ./bench -prune -o -path './build*' -prune -o -path ./.git -prune \
           -o -type f \( -name '*.cpp' -o -name '*.h' \) -printf '%h\n' | sort -u)

if [ "$faults" -gt 0 ]; then
  echo "include_rules: $faults fault(s)"
  exit 1
fi
echo "include_rules: every include keeps to the declared dependencies"
