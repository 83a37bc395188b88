#!/usr/bin/env bash
# Runs every benchmark script in scripts/bench/ in turn; each prints its own
# measures. Benchmarks are commands, never timed tests.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
shopt -s nullglob
scripts=("$here"/bench/*.sh)
if ((${#scripts[@]} == 0)); then echo "No benchmarks yet."; exit 0; fi
for s in "${scripts[@]}"; do
  echo "== $(basename "$s" .sh)"
  bash "$s"
done
