#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless. Tests get a
# home, configuration and temporary directory of their own and a private X
# server with a tray host, so nothing outside a temporary directory is
# touched.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh

tmp=$(mktemp -d)
. scripts/xsession.sh
trap 'stop_private_x; rm -rf "$tmp"' EXIT
mkdir -p "$tmp/home" "$tmp/config" "$tmp/data" "$tmp/cache" "$tmp/run" "$tmp/tmp"
chmod 700 "$tmp/run"
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" \
       XDG_CACHE_HOME="$tmp/cache" XDG_RUNTIME_DIR="$tmp/run" TMPDIR="$tmp/tmp"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$tmp/no-session-bus"
unset SESSION_MANAGER WAYLAND_DISPLAY
start_private_x "$tmp"
# Tests that need the X server, its tray host or xdotool fail instead of
# skipping without them: here they are provided, so a gap is a broken set-up.
export JOTTERLY_TEST_REQUIRE_X=1

ctest --test-dir build --output-on-failure -j"$(nproc)" "$@"
