#!/usr/bin/env bash
# summarize_claude_sessions against an in-process read loop over the same logs
# (about 200 MB of generated session logs in 100 files under a throwaway
# home, on a warm page cache), with the 8 KiB read rule's own cost beside it.
# Prints the medians and the ratios (target: under 4x the read loop).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$root/build/native"
cmake -S "$root/app/native" -B "$build" -G Ninja > /dev/null
cmake --build "$build" --target plim_sessions_bench -j4 > /dev/null

home="$(mktemp -d "${TMPDIR:-/tmp}/plim-bench-sessions-XXXXXX")"
trap 'rm -rf "$home"' EXIT
"$build/plim_sessions_bench" "$home" "${ROUNDS:-9}"
