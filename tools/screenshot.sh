#!/usr/bin/env bash
# Remakes the README's pictures: the window under Xvfb with a window manager.
#   docs/screenshot.png  after a press of 元利均等返済 with the starting terms
#   docs/events.png      the 繰上返済・金利変更 list with a prepayment entered
#   docs/summary.png     the press with that prepayment: event line and 概要
#   docs/yearly.png      the 年別 view
#   docs/chart.png       the グラフ view
#   screenshot.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
if [ -z "${DISPLAY_READY:-}" ]; then
  exec env DISPLAY_READY=1 xvfb-run -a -s "-screen 0 1000x900x24" "$0" "$@"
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

# Saves a window with its frame: the client area grown by the frame's extents.
shoot() {
  local id=$1 file=$2 left right top bottom info x y width height
  IFS=, read -r left right top bottom <<<"$(xprop -id "$id" _NET_FRAME_EXTENTS | sed 's/.*= //' | tr -d ' ')"
  info=$(xwininfo -id "$id")
  x=$(awk '/Absolute upper-left X/ { print $4 }' <<<"$info")
  y=$(awk '/Absolute upper-left Y/ { print $4 }' <<<"$info")
  width=$(awk '/Width:/ { print $2 }' <<<"$info")
  height=$(awk '/Height:/ { print $2 }' <<<"$info")
  import -window root -crop "$((width + left + right))x$((height + top + bottom))+$((x - left))+$((y - top))" \
    +repage "$file"
  echo "$file: $((width + left + right)) × $((height + top + bottom))"
}

xdotool mousemove --window "$window" 90 255 click 1 # 元利均等返済
xdotool mousemove 0 0
sleep 0.8
shoot "$window" docs/screenshot.png

# A prepayment of 1,000,000 yen after the payment of 2006/8, 期間短縮型.
xdotool key --window "$window" alt+e
dialog=$(timeout 10 xdotool search --sync --onlyvisible --name '^繰上返済・金利変更$' | head -1)
sleep 0.5
xdotool type 2006
xdotool key Tab
xdotool type 8
xdotool key Tab
xdotool type 1000000
xdotool key Return
sleep 0.5
shoot "$dialog" docs/events.png
xdotool key Escape
sleep 0.3
xdotool mousemove --window "$window" 90 255 click 1
xdotool mousemove 0 0
sleep 0.8
# The event line after the row of 2006/8.
xdotool mousemove --window "$window" 400 100 click 4 click 4 sleep 0.2
xdotool key --window "$window" Page_Down
sleep 0.5
shoot "$window" docs/summary.png
xdotool key --window "$window" alt+y
sleep 0.5
shoot "$window" docs/yearly.png
xdotool key --window "$window" alt+g
sleep 0.8
shoot "$window" docs/chart.png
