#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages Kilnmark needs to build and run, when missing.
# --tests adds what only the tests and benchmarks use: a Wayland compositor and
# an X server of their own (with Mesa's software renderer and xdotool to look
# at its windows), and the validators of the desktop files. --ci adds what
# scripts/test --ci uses: clang with libFuzzer, clang-tidy, clang-format.
set -euo pipefail
packages=(build-essential cmake ninja-build pkg-config qt6-base-dev qt6-base-dev-tools
          qt6-wayland libqt6opengl6-dev libglib2.0-dev libgl-dev libgtest-dev googletest shared-mime-info dbus)
for option in "$@"; do
  case $option in
    --tests) packages+=(weston xvfb libgl1-mesa-dri xdotool desktop-file-utils appstream
                        gtk-update-icon-cache) ;;
    --ci) packages+=(clang libclang-rt-14-dev clang-tidy clang-format git python3) ;;
  esac
done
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
