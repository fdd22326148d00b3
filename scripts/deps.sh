#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages Kilnmark needs to build and run, when missing.
# --tests adds what only the tests use: a Wayland compositor of their own and
# the validators of the desktop files.
set -euo pipefail
packages=(build-essential cmake ninja-build pkg-config qt6-base-dev qt6-base-dev-tools
          qt6-wayland libqt6opengl6-dev libglib2.0-dev libgl-dev libgtest-dev googletest shared-mime-info dbus)
if [ "${1:-}" = "--tests" ]; then
  packages+=(weston desktop-file-utils appstream gtk-update-icon-cache)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
