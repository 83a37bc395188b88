#!/usr/bin/env bash
# summarize_claude_sessions against `cat` of the same logs: about 200 MB of
# generated session logs in 100 files under a throwaway home, on a warm page
# cache. Prints both medians and the ratio (target: under 4x cat).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$root/build/native"
cmake -S "$root/app/native" -B "$build" -G Ninja > /dev/null
cmake --build "$build" --target plim_sessions_bench -j4 > /dev/null

home="$(mktemp -d "${TMPDIR:-/tmp}/plim-bench-sessions-XXXXXX")"
trap 'rm -rf "$home"' EXIT
"$build/plim_sessions_bench" "$home" "${ROUNDS:-9}"
