#!/usr/bin/env bash
# Installs whatever the build, the program and the tests need and is not yet
# on this Debian machine. Quiet when everything is there already.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-qpa-plugins qt6-translations-l10n qt6-l10n-tools qt6-tools-dev
  libquazip1-qt6-dev libopencc-dev opencc libicu-dev libuchardet-dev
  libx11-dev libxcb1-dev libxcb-keysyms1-dev libxi-dev
  libbenchmark-dev
  libssl-dev clang libclang-rt-14-dev python3
  xvfb xauth xdotool x11-utils xclip imagemagick trayer openbox
  desktop-file-utils appstream dpkg-dev file lintian
  dbus-daemon at-spi2-core python3-pyatspi python3-dbus python3-gi
  fonts-wqy-microhei
  syncthing
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
