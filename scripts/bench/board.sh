#!/usr/bin/env bash
# Pipeline board benchmark: first paint over 1,000 projects, a keystroke in the
# new-project dialog, and React commits during a lane scroll, in chromium.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$root/app"
node bench/measure-board.mjs
