#!/usr/bin/env bash
# Remakes docs/screenshot.png: the window under Xvfb with a window manager,
# after a press of 元利均等返済 with the starting terms.
#   screenshot.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
if [ -z "${DISPLAY_READY:-}" ]; then
  exec env DISPLAY_READY=1 xvfb-run -a -s "-screen 0 1000x600x24" "$0" "$@"
fi
export LC_ALL=C.UTF-8 XDG_RUNTIME_DIR=$(mktemp -d)
openbox >/dev/null 2>&1 &
wm=$!
sleep 1
"$build/ui/hensai" &
app=$!
trap 'kill $app $wm 2>/dev/null || true' EXIT
window=$(timeout 20 xdotool search --sync --onlyvisible --name 'ローン計算' | head -1)
sleep 0.5
xdotool mousemove --window "$window" 90 255 click 1 # 元利均等返済
xdotool mousemove 0 0
sleep 0.5
# The window with its frame: the client area grown by the frame's extents.
IFS=, read -r left right top bottom <<<"$(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //' | tr -d ' ')"
info=$(xwininfo -id "$window")
x=$(awk '/Absolute upper-left X/ { print $4 }' <<<"$info")
y=$(awk '/Absolute upper-left Y/ { print $4 }' <<<"$info")
width=$(awk '/Width:/ { print $2 }' <<<"$info")
height=$(awk '/Height:/ { print $2 }' <<<"$info")
import -window root -crop "$((width + left + right))x$((height + top + bottom))+$((x - left))+$((y - top))" \
  +repage docs/screenshot.png
echo "docs/screenshot.png: $((width + left + right)) × $((height + top + bottom))"
