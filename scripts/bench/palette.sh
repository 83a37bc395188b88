#!/usr/bin/env bash
# Command palette ranking: 5,000 generated commands ranked, grouped and
# flattened for queries typed one character at a time; prints the median
# and 95th percentile per keystroke. Target: median under 2 ms.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
[[ -d "$root/app/node_modules/vite" ]] || { echo "missing app/node_modules: run 'npm ci' in app/"; exit 1; }
node "$root/scripts/bench/palette-rank.mjs" "$root/app"
