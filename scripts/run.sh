#!/usr/bin/env bash
# Starts the built application; under a virtual display when there is none.
set -euo pipefail
exe="$1"
shift || true
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "No display found: starting Tolvaran Plim under xvfb-run (a virtual screen; nothing will appear on this terminal's screen)."
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$exe" "$@"
fi
exec "$exe" "$@"
