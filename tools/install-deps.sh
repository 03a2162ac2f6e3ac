#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the window need.
# As root, missing ones are installed with apt-get; otherwise they are named.
set -euo pipefail

packages=(
  g++ make cmake ninja-build
  libgtest-dev libbenchmark-dev
  qt6-base-dev qt6-svg-dev qt6-translations-l10n fonts-ipafont-gothic fonts-ipafont-mincho
  xvfb xauth xdotool xclip xsel x11-utils imagemagick openbox
  clang libclang-rt-14-dev
  librsvg2-bin desktop-file-utils appstream man-db dpkg-dev lintian
  g++-aarch64-linux-gnu qemu-user googletest
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]}" >&2
  echo "Install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${missing[@]}"
