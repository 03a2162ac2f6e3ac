#!/usr/bin/env bash
# The print dialog and its printer properties on a screen of the window's
# design size, 800 × 453, framed by a window manager, in a Japanese session:
# print_test's own check of what stands on the screen, run there.
#   print_small_screen_test.sh PRINT_TEST
set -euo pipefail
print_test=$1
if [ -z "${DISPLAY_READY:-}" ]; then
  exec env DISPLAY_READY=1 xvfb-run -a -s "-screen 0 800x453x24" "$0" "$@"
fi

work=$(mktemp -d)
cleanup() {
  kill "${wm:-}" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR=$work LC_ALL= LANG=ja_JP.UTF-8
# The locale where the machine has not made it.
if ! locale -a 2>/dev/null | grep -qx 'ja_JP.utf8'; then
  localedef -i ja_JP -f UTF-8 "$work/ja_JP.UTF-8" >/dev/null 2>&1 || true
  export LOCPATH=$work
fi

openbox >/dev/null 2>&1 &
wm=$!
sleep 1

QT_QPA_PLATFORM=xcb "$print_test" theDialogsStandOnTheScreen || {
  import -window root /tmp/print_small_screen-failure.png 2>/dev/null || true
  exit 1
}
echo "print_small_screen: ok"
