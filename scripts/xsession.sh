# Sourced by the run and test commands: starts a private Xvfb with a tray
# host (trayer) and exports DISPLAY. Both end with the calling shell.
start_private_x() {
  local dir=$1
  local fdfile="$dir/display"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$fdfile" >/dev/null 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 1 100); do
    [ -s "$fdfile" ] && break
    sleep 0.05
  done
  [ -s "$fdfile" ] || { echo "Xvfb did not start" >&2; return 1; }
  export DISPLAY=":$(head -n1 "$fdfile")"
  trayer --edge top --align right --widthtype request --height 24 --SetDockType true >/dev/null 2>&1 &
  TRAYER_PID=$!
  # Give the tray host a moment to claim the tray selection.
  for _ in $(seq 1 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1 || true
    if xdotool search --class trayer >/dev/null 2>&1; then break; fi
    sleep 0.05
  done
}

stop_private_x() {
  [ -n "${TRAYER_PID:-}" ] && kill "$TRAYER_PID" 2>/dev/null || true
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
}
