# Sourced by the scripts that need a window where there is no display.
#
# start_virtual_display [FBDIR]
#   Starts Xvfb (1280x800) on a display number the server itself chose as
#   free (-displayfd: it claims the first free number atomically, so two
#   scripts or tests started together never pick the same one). Sets
#   `display` (":N") and `xvfb_pid`; with FBDIR the screen is kept in
#   FBDIR/Xvfb_screen0 for screenshots. Returns 1 when no server came up;
#   the caller stops it with `kill "$xvfb_pid"`.
start_virtual_display() {
  local extra=()
  [[ -n "${1:-}" ]] && extra=(-fbdir "$1")
  coproc PLIM_XVFB { exec Xvfb -displayfd 1 -screen 0 1280x800x24 -nolisten tcp "${extra[@]}" 2>/dev/null; }
  xvfb_pid=$PLIM_XVFB_PID
  local number=""
  # The number arrives once the server accepts clients; a minute is far
  # beyond what a busy machine needs.
  read -r -t 60 number <&"${PLIM_XVFB[0]}" || true
  if [[ ! "$number" =~ ^[0-9]+$ ]]; then
    kill "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
    return 1
  fi
  display=":$number"
}
