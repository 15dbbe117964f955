#!/usr/bin/env bash
# Every path of the tree that a README names in backquotes is there:
# readme_paths.sh ROOT README... A path counts when its first folder is one of
# ROOT's own (not build/); its * and {a,b} stand for what the shell makes of
# them, and at least one file must match. Prints each path that matches
# nothing, with its file and line, and fails then.
set -uo pipefail
root=$1
shift

# expand PATH: the path once per choice of each {a,b}.
expand() {
  if [[ $1 =~ ^([^{]*)\{([^}]*)\}(.*)$ ]]; then
    local head=${BASH_REMATCH[1]} tail=${BASH_REMATCH[3]} choice
    local -a choices
    IFS=, read -ra choices <<<"${BASH_REMATCH[2]}"
    for choice in "${choices[@]}"; do expand "$head$choice$tail"; done
  else
    printf '%s\n' "$1"
  fi
}

missing=0
for readme in "$@"; do
  line=0
  while IFS= read -r text; do
    line=$((line + 1))
    while [[ $text =~ \`([A-Za-z0-9_./*{},-]+)\`(.*)$ ]]; do
      path=${BASH_REMATCH[1]}
      text=${BASH_REMATCH[2]}
      first=${path%%/*}
      [[ $path == */* && $path != /* && $first != build && $first != .* && -d $root/$first ]] || continue
      found=1
      while IFS= read -r each; do
        compgen -G "$root/${each%/}" >/dev/null || found=0
      done < <(expand "$path")
      if [ "$found" = 0 ]; then
        echo "$readme:$line: $path is not in the tree"
        missing=1
      fi
    done
  done <"$readme"
done
exit "$missing"
