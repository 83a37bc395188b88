#!/usr/bin/env bash
# Evidence screen benchmark: a three-megabyte QA report pasted into the import
# dialog and parsed until its confirm screen is drawn, and its archived file
# opened, and a small report holding a run of 20,000 ">" opened, in chromium
# on the demo build. Goals: each under 1 s.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$root/app"
node bench/measure-evidence.mjs
