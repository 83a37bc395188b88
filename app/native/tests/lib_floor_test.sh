#!/usr/bin/env bash
# src/lib is the floor that the command families, the shell and the
# application's wiring (src/app) build on: a file of src/lib includes only
# the system's headers and other files of src/lib, however the path is
# spelled ("commands/...", "../shell/...", <app/...>). Each include is
# resolved as the compiler resolves it for src/lib, whose include folders
# are src/lib and src.
#   lib_floor_test.sh SRC_DIR
set -uo pipefail
src="$(realpath "$1")"
lib="$src/lib"
[[ -d "$lib" ]] || { echo "FAIL: no folder $lib"; exit 1; }

failures=0
checked=0
while IFS= read -r hit; do
  file="${hit%%:*}"
  rest="${hit#*:}"
  number="${rest%%:*}"
  directive="${rest#*:}"
  if [[ "$directive" =~ \#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
    name="${BASH_REMATCH[1]}"
    candidates=("$(dirname "$file")/$name" "$lib/$name" "$src/$name")
  elif [[ "$directive" =~ \#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]]; then
    name="${BASH_REMATCH[1]}"
    candidates=("$lib/$name" "$src/$name")
  else
    continue
  fi
  checked=$((checked + 1))
  for candidate in "${candidates[@]}"; do
    [[ -f "$candidate" ]] || continue
    resolved="$(realpath "$candidate")"
    if [[ "$resolved" != "$lib"/* ]]; then
      echo "FAIL: ${file#"$src"/}:$number includes ${resolved#"$src"/}, above the floor"
      failures=$((failures + 1))
    fi
    break
  done
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include' "$lib")

# A grep that found nothing would pass anything.
[[ $checked -gt 0 ]] || { echo "FAIL: no include read in $lib"; exit 1; }
[[ $failures -eq 0 ]] || exit 1
echo "$checked includes in src/lib, all on the floor"
