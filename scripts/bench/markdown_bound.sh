#!/usr/bin/env bash
# Markdown bound benchmark: for each limit of the bound, the costliest shapes
# of text it still lays out as markdown, drawn in the evidence and library
# views against prose of the same length, in chromium. Goal: a few times the
# prose (at most 4).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$root/app"
node bench/measure-markdown.mjs
