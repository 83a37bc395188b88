#!/usr/bin/env bash
# Evidence parsers: each parser on a generated 1 MB file of its kind and on
# three hostile 1 MB files; prints the median parse time next to the median
# time of splitting the same file into lines, and the ratio. Goal: within 3x.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
[[ -d "$root/app/node_modules/vite" ]] || { echo "missing app/node_modules: run 'npm ci' in app/"; exit 1; }
node "$root/scripts/bench/evidence-parsers.mjs" "$root/app"
