# Sourced by the run and test commands: starts a private Xvfb with a window
# manager (openbox) and a tray host (trayer) that reserves its strip of the
# screen, and exports DISPLAY. All end with the calling shell.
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
  # Activation, "in front", frames and the work area are the window
  # manager's: without one they cannot be seen as a user sees them.
  openbox --sm-disable >/dev/null 2>&1 &
  WM_PID=$!
  for _ in $(seq 1 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
  done
  trayer --edge top --align right --widthtype request --height 24 --SetDockType true --SetPartialStrut true \
    >/dev/null 2>&1 &
  TRAYER_PID=$!
  # Give the tray host a moment to claim the tray selection and its strip.
  for _ in $(seq 1 100); do
    xprop -root _NET_WORKAREA 2>/dev/null | grep -q '= 0, 2[0-9],' && break
    sleep 0.05
  done
}

stop_private_x() {
  [ -n "${TRAYER_PID:-}" ] && kill "$TRAYER_PID" 2>/dev/null || true
  [ -n "${WM_PID:-}" ] && kill "$WM_PID" 2>/dev/null || true
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
}
