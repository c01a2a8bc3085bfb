#!/usr/bin/env bash
# Installs what is missing, builds, and starts Jotterly. Without a display of
# its own it runs on a private Xvfb with a tray host (DISPLAY is printed so
# that screenshots can be taken).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  . scripts/xsession.sh
  xdir=$(mktemp -d)
  trap 'stop_private_x; rm -rf "$xdir"' EXIT
  start_private_x "$xdir"
  if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    chmod 700 "$xdir"
    export XDG_RUNTIME_DIR="$xdir"
  fi
  echo "Running on private display $DISPLAY"
  build/bin/jotterly "$@"
else
  exec build/bin/jotterly "$@"
fi
