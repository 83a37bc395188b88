#!/usr/bin/env bash
# Pipeline board benchmark: first paint over 1,000 and 10,000 projects, a
# keystroke in the new-project dialog, and React commits before the first
# frame and during a lane scroll, in chromium.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$root/app"
node bench/measure-board.mjs
