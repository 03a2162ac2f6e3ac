#!/usr/bin/env bash
# Starts the built program in a real X window (Xvfb with a window manager),
# computes and saves a listing by mouse and keyboard, and compares the saved
# file with hensai-cli's bytes for the same terms.
#   real_window_test.sh HENSAI HENSAI_CLI
set -euo pipefail

hensai=$1
hensai_cli=$2
. "$(dirname "$0")/window_session.sh" "$@"

# The caption stands exactly as set: eighteen ideographic spaces, then the name.
expected_title="$(printf '\u3000%.0s' $(seq 18))ローン計算"
[ "$(xdotool getwindowname "$window")" = "$expected_title" ] || fail "caption is '$(xdotool getwindowname "$window")'"

# The window with the frame the window manager gives it is 800 × 453,
# centred on the 1280 × 1024 screen: its title bar too.
outer=
for _ in $(seq 25); do
  extents=$(xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ' ')
  if [ -n "$extents" ]; then
    IFS=, read -r left right top bottom <<<"$extents"
    client=$(xwininfo -id "$window")
    width=$(awk '/Width:/ { print $2 }' <<<"$client")
    height=$(awk '/Height:/ { print $2 }' <<<"$client")
    x=$(awk '/Absolute upper-left X:/ { print $4 }' <<<"$client")
    y=$(awk '/Absolute upper-left Y:/ { print $4 }' <<<"$client")
    outer="$((width + left + right))x$((height + top + bottom))+$((x - left))+$((y - top))"
    [ "$outer" = 800x453+240+285 ] && break
  fi
  sleep 0.1
done
[ "$outer" = 800x453+240+285 ] || fail "the window with its frame is '$outer' (frame '$extents')"


click 90 289 # 元金均等返済
kill -0 "$app" 2>/dev/null || fail "program died after the press"
import -window root "$work/shot.png"
colours=$(convert "$work/shot.png" -format %k info:)
[ "$colours" -gt 8 ] || fail "screenshot is blank ($colours colours)"

saved=$work/listing.txt
click 89 341 # 保存
dialog=
for _ in $(seq 50); do
  dialog=$(xdotool search --onlyvisible --pid "$app" 2>/dev/null | grep -v "^$window\$" | head -1) && [ -n "$dialog" ] && break
  sleep 0.2
done
[ -n "$dialog" ] || fail "save dialog did not open"
xdotool windowactivate --sync "$dialog" 2>/dev/null || true
sleep 0.3
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 20 "$saved"
xdotool key Return
for _ in $(seq 50); do
  [ -s "$saved" ] && break
  sleep 0.2
done
[ -s "$saved" ] || fail "nothing saved at $saved"
"$hensai_cli" --method equal --cp932 >"$work/expected.txt"
cmp "$saved" "$work/expected.txt" || fail "saved file differs from hensai-cli's bytes"

# The largest count: the window keeps answering, Esc stops the work, memory stays bounded.
rss() { awk '/^VmRSS/ { print $2 }' "/proc/$app/status"; }
idle=$(rss)
xdotool mousemove --window "$window" 122 159 click 1 key --clearmodifiers ctrl+a
xdotool type --delay 20 2147483647
click 90 289 # 元金均等返済
sleep 1
import -window root "$work/running1.png"
sleep 1
import -window root "$work/running2.png"
kill -0 "$app" 2>/dev/null || fail "program died during the long press"
# The progress moves on screen: the event loop is painting.
[ "$(compare -metric AE "$work/running1.png" "$work/running2.png" null: 2>&1 || true)" != 0 ] ||
  fail "the window did not change during the long press"
busy=$(rss)
[ $((busy - idle)) -lt 102400 ] || fail "resident memory grew by $((busy - idle)) KiB during the long press"
xdotool key --clearmodifiers Escape
sleep 0.5
import -window root "$work/stopped1.png"
sleep 0.5
import -window root "$work/stopped2.png"
[ "$(compare -metric AE "$work/stopped1.png" "$work/stopped2.png" null: 2>&1 || true)" = 0 ] ||
  fail "the window still changes after Esc"

click 89 396 # 終了
for _ in $(seq 25); do
  kill -0 "$app" 2>/dev/null || break
  sleep 0.2
done
kill -0 "$app" 2>/dev/null && fail "program still running after 終了"
status=0
wait "$app" || status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
app=

echo "real window: outer size, press, save, a stopped press of 2147483647 payments and close passed"
