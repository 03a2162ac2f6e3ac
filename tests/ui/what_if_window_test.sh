#!/usr/bin/env bash
# A prepayment tried in a real X window, with the keyboard and the mouse as
# a user does: entered in the events list, pressed, then the listing and the
# yearly table copied to the clipboard and read by xclip, against hensai-cli;
# the chart drawn on screen.
#   what_if_window_test.sh HENSAI HENSAI_CLI
set -euo pipefail

hensai=$1
hensai_cli=$2
. "$(dirname "$0")/window_session.sh" "$@"

# Alt+E opens the list at its date; 2006/8, 1,000,000 yen, 期間短縮型; Enter adds it.
xdotool key --window "$window" alt+e
dialog=$(timeout 10 xdotool search --sync --onlyvisible --name '^繰上返済・金利変更$' | head -1) || fail "no events list"
sleep 0.5
xdotool type 2006
xdotool key Tab
xdotool type 8
xdotool key Tab
xdotool type 1000000
xdotool key Return
sleep 0.3
xdotool key Escape
sleep 0.3
xdotool search --onlyvisible --name '^繰上返済・金利変更$' >/dev/null 2>&1 && fail "Esc left the events list open"

click 90 255  # 元利均等返済
sleep 0.5

# Copies what has the focus (after a click at x y) and compares it with the CLI's text.
copied_equals() {
  local x=$1 y=$2 what=$3
  shift 3
  click "$x" "$y"
  xdotool key ctrl+a ctrl+c
  sleep 0.5
  "$hensai_cli" "$@" | head -c -1 >"$work/expected"
  xclip -o -selection clipboard >"$work/copied"
  cmp -s "$work/copied" "$work/expected" || fail "$what differs from hensai-cli $*: $(diff "$work/copied" "$work/expected" | head -5)"
}
copied_equals 400 100 "the listing" --method level --prepay 2006/8:1000000
grep -q '^    \* 2006/8 繰上返済 1,000,000 (期間短縮型)' "$work/copied" || fail "no event line"

xdotool key --window "$window" alt+y
sleep 0.3
copied_equals 400 60 "the yearly table" --method level --prepay 2006/8:1000000 --yearly

xdotool key --window "$window" alt+g
sleep 0.8
import -window "$window" "$work/chart.png"
# The balance's line and the yearly bars are drawn.
colours=$(convert "$work/chart.png" -format %c histogram:info:-)
grep -qi '#1F5FA8' <<<"$colours" || fail "no balance line in the chart"
grep -qi '#3A8F6C' <<<"$colours" || fail "no principal bars in the chart"
echo "what if in the window: ok"
