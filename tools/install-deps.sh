#!/usr/bin/env bash
# Installs the Debian packages a task needs, and no more:
#   install-deps.sh run        building and running the window and hensai-cli
#   install-deps.sh test       the above, and what the tests and benchmarks need
#   install-deps.sh sanitize   clang and its runtime, for the sanitizers and fuzzing
#   install-deps.sh arm64      the aarch64 cross-compiler and qemu-user
#   install-deps.sh package    what building and checking the Debian package needs
#   install-deps.sh web        Emscripten, for the page
#   install-deps.sh web-test   the above, and chromium and Node for the page's tests
# As root, missing ones are installed with apt-get; otherwise they are named.
set -euo pipefail

run=(
  g++ make cmake ninja-build
  qt6-base-dev qt6-svg-dev qt6-qpa-plugins qt6-translations-l10n libcups2-dev
  fonts-ipafont-gothic fonts-ipafont-mincho librsvg2-bin
)
package=(dpkg-dev lintian devscripts desktop-file-utils appstream man-db)
test=(
  "${run[@]}" "${package[@]}"
  libgtest-dev libbenchmark-dev locales python3
  xvfb xauth xdotool xclip xsel x11-utils imagemagick openbox
  dbus at-spi2-core python3-pyatspi
  poppler-utils cups cups-client
)
sanitize=(clang libclang-rt-14-dev)
arm64=(g++-aarch64-linux-gnu qemu-user googletest)
# Debian's emscripten runs with Debian's acorn, from node-acorn.
web=(emscripten node-acorn python3 librsvg2-bin)
web_test=("${web[@]}" chromium fonts-ipafont-gothic)
# Node and npm from Debian unless the machine has its own.
command -v node >/dev/null || web_test+=(nodejs)
command -v npm >/dev/null || web_test+=(npm)

case "${1:-run}" in
  run) packages=("${run[@]}") ;;
  test) packages=("${test[@]}") ;;
  sanitize) packages=("${sanitize[@]}") ;;
  arm64) packages=("${arm64[@]}") ;;
  package) packages=("${run[@]}" "${package[@]}") ;;
  web) packages=("${web[@]}") ;;
  web-test) packages=("${web_test[@]}") ;;
  *) echo "usage: install-deps.sh run|test|sanitize|arm64|package|web|web-test" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]}" >&2
  echo "Install them as root (su -c or sudo): apt-get install --no-install-recommends ${missing[*]}" >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
# Recommended packages are left out: what is needed is named above.
apt-get install -y -qq --no-install-recommends "${missing[@]}"
