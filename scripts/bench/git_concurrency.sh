#!/usr/bin/env bash
# Concurrent git_status through the dispatcher against as many raw
# `git status --porcelain=v2 -z` processes at once, at 1, 8, 64 and 500 in
# flight, on a generated repository of 2,000 files with 200 changed; with the
# peak thread count. Goal: within 1.2x of raw git at every level.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$root/build/native"
cmake -S "$root/app/native" -B "$build" -G Ninja > /dev/null
cmake --build "$build" --target plim_git_concurrency_bench -j"${JOBS:-3}" > /dev/null

repo="$(mktemp -d "${TMPDIR:-/tmp}/plim-bench-concurrency-XXXXXX")"
trap 'rm -rf "$repo"' EXIT
cd "$repo"
git init -q -b main .
git config user.email bench@studio.test
git config user.name Bench
for d in $(seq 0 19); do
  mkdir -p "src/d$d"
  for f in $(seq 0 99); do printf 'file %d %d\n' "$d" "$f" > "src/d$d/f$f.txt"; done
done
git add -A && git commit -qm "2000 files"
for d in $(seq 0 19); do for f in $(seq 0 9); do printf 'changed\n' >> "src/d$d/f$f.txt"; done; done
git status --porcelain=v2 -z > /dev/null  # settle the index once

echo "$(nproc) cores"
"$build/plim_git_concurrency_bench" "$repo" "${ROUNDS:-5}"
