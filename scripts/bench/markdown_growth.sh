#!/usr/bin/env bash
# Markdown layout growth: texts whose layout once grew with the square of
# their length, rendered at a size and at twice it. Goal: at most 3.5 times.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$root/app"
node bench/measure-markdown-growth.mjs
