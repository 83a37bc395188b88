#!/usr/bin/env bash
# git_branches and a diff of a top-level file through the app, against
# `git for-each-ref` and `git diff` on the same repository, which holds 300
# populated submodules. Prints both medians of each and the ratios
# (target: about git's own cost).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$root/build/native"
cmake -S "$root/app/native" -B "$build" -G Ninja > /dev/null
cmake --build "$build" --target plim_git_submodules_bench -j"${JOBS:-3}" > /dev/null

repo="$(mktemp -d "${TMPDIR:-/tmp}/plim-bench-submodules-XXXXXX")"
trap 'rm -rf "$repo"' EXIT
cd "$repo"
git init -q -b main .
git config user.email bench@studio.test
git config user.name Bench
echo top > README.md
for i in $(seq 1 300); do
  git init -q -b main "m$i"
  echo "m$i" > "m$i/file.txt"
  git -C "m$i" add file.txt
  git -C "m$i" -c user.email=bench@studio.test -c user.name=Bench commit -qm "m$i"
done
git add README.md m* 2> /dev/null
git commit -qm "300 submodules"
echo changed >> README.md
git status --porcelain > /dev/null  # settle the index once

"$build/plim_git_submodules_bench" "$repo" README.md "${ROUNDS:-15}"
