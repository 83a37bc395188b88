#!/usr/bin/env bash
# git_status through the app's runner and parser against raw
# `git status --porcelain=v2 -z` on a generated repository of 20,000 files
# with 2,000 changed. Prints both medians and the ratio (target: 1.10x).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$root/build/native"
cmake -S "$root/app/native" -B "$build" -G Ninja > /dev/null
cmake --build "$build" --target plim_git_status_bench -j"${JOBS:-3}" > /dev/null

repo="$(mktemp -d "${TMPDIR:-/tmp}/plim-bench-status-XXXXXX")"
trap 'rm -rf "$repo"' EXIT
cd "$repo"
git init -q -b main .
git config user.email bench@studio.test
git config user.name Bench
for d in $(seq 0 199); do
  mkdir -p "src/d$d"
  for f in $(seq 0 99); do
    printf 'file %d %d\n' "$d" "$f" > "src/d$d/f$f.txt"
  done
done
git add -A && git commit -qm "20000 files"
# 2,000 changes: 1,500 modified, 250 deleted, 250 new untracked files.
for d in $(seq 0 199); do
  for f in $(seq 0 6); do printf 'changed\n' >> "src/d$d/f$f.txt"; done
done
for d in $(seq 0 99); do echo more >> "src/d$d/f7.txt"; done
for d in $(seq 0 124); do rm "src/d$d/f8.txt" "src/d$d/f9.txt"; done
for n in $(seq 0 249); do printf 'new\n' > "src/d$((n % 200))/new$n.txt"; done
git status --porcelain=v2 -z > /dev/null  # settle the index once

"$build/plim_git_status_bench" "$repo" "${ROUNDS:-15}"
