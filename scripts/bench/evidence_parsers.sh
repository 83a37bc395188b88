#!/usr/bin/env bash
# Evidence parsers: each parser on generated 1 MB and 10 MB files of its kind
# and on three hostile 1 MB files; prints the median parse time beside the
# line split and the clone of its own result (its floor), measured in turn in
# the same rounds. Goals: parse within 1.5x its floor, 10 MB within 11x 1 MB;
# then 1 MB of short CRLF lines against its LF copy, goal within 3x.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
[[ -d "$root/app/node_modules/vite" ]] || { echo "missing app/node_modules: run 'npm ci' in app/"; exit 1; }
node "$root/scripts/bench/evidence-parsers.mjs" "$root/app"
