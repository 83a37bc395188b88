#!/usr/bin/env bash
# Starts the built application; under a virtual display of its own when there
# is none, saying where the window is, how to see it and how to stop it.
set -euo pipefail
exe="$1"
shift || true
here="$(cd "$(dirname "$0")" && pwd)"
if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then exec "$exe" "$@"; fi

fbdir="$(mktemp -d "${TMPDIR:-/tmp}/plim-display-XXXXXX")"
xvfb_pid="" app_pid="" tty_state=""
cleanup() {
  [[ -n "$tty_state" ]] && stty "$tty_state" 2>/dev/null || true
  [[ -n "$app_pid" ]] && kill -TERM "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null || true
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null || true
  rm -rf "$fbdir"
}
trap cleanup EXIT

# A display of our own: its screen is kept in a file, for screenshots.
source "$here/lib/virtual-display.sh"
display=""
start_virtual_display "$fbdir" || { echo "Could not start a virtual display (Xvfb)." >&2; exit 1; }

cat <<EOF
No display found: Tolvaran Plim runs on the virtual display $display (1280x800); nothing appears on this screen.
  Screenshot of it:  $here/screenshot.py $fbdir/Xvfb_screen0 plim.png
  Stop it:           Ctrl-C
EOF

DISPLAY="$display" "$exe" "$@" &
app_pid=$!
status=0
if [[ -t 0 ]]; then
  # Ctrl-C is read as a key rather than sent as a signal, so make sees the
  # application end normally instead of being interrupted.
  # (bash's own one-key read turns signals back on, so the key is read by dd,
  # which waits at most half a second for it.)
  tty_state="$(stty -g)"
  stty -isig -icanon -echo min 0 time 5
  while kill -0 "$app_pid" 2>/dev/null; do
    if [[ "$(dd bs=1 count=1 2>/dev/null | od -An -tx1 | tr -d ' ')" == 03 ]]; then
      echo "Stopping Tolvaran Plim."
      break
    fi
  done
fi
# Ended on its own (window closed, or a failure): its status is ours.
if ! [[ -t 0 ]] || ! kill -0 "$app_pid" 2>/dev/null; then
  wait "$app_pid" || status=$?
  app_pid=""
fi
exit "$status"
