#!/usr/bin/env bash
# Removes what `make install` put under PREFIX (in DESTDIR, if set): the
# list is what installing the build into a scratch folder gives.
#   uninstall.sh BUILD_DIR PREFIX
set -euo pipefail
build=$1
prefix=$2
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR=$stage cmake --install "$build" --prefix "$prefix" >/dev/null
(cd "$stage" && find . -type f -o -type l) | sed 's|^\.||' | while read -r file; do
  if [ -e "${DESTDIR:-}$file" ] || [ -L "${DESTDIR:-}$file" ]; then
    echo "-- Removing: ${DESTDIR:-}$file"
    rm -f "${DESTDIR:-}$file"
  fi
done
# The one folder of hensai's own.
rmdir "${DESTDIR:-}$prefix/share/doc/hensai" 2>/dev/null || true
