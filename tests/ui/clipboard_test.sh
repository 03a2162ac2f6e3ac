#!/usr/bin/env bash
# Copies from the listing in a real X window and pastes with the clients
# users have: xclip and xsel read the clipboard after Ctrl+C, and the primary
# selection (a middle click's paste) after a selection is made.
#   clipboard_test.sh HENSAI HENSAI_CLI
set -euo pipefail

hensai=$1
hensai_cli=$2
. "$(dirname "$0")/window_session.sh" "$@"

click 90 289  # 元金均等返済
# The listing's text as copied: the lines joined by LF, no LF after the last.
"$hensai_cli" | head -c -1 >"$work/expected"

# A drag over the first row's "(2005/ 9)": the primary selection has it.
xdotool mousemove --window "$window" 219 28 mousedown 1 mousemove --window "$window" 290 28 mouseup 1
sleep 0.5
[ "$(xclip -o -selection primary)" = "(2005/ 9)" ] || fail "primary selection after a drag is '$(xclip -o -selection primary)'"

xdotool key ctrl+a
sleep 0.5
xclip -o -selection primary >"$work/primary"
cmp -s "$work/primary" "$work/expected" || fail "primary selection after Ctrl+A differs"

xdotool key ctrl+c
sleep 0.5
targets=$(xclip -o -selection clipboard -t TARGETS | tr '\n' ' ')
for target in UTF8_STRING STRING TEXT text/plain; do
  [[ " $targets" == *" $target "* ]] || fail "clipboard offers no $target: $targets"
done
xclip -o -selection clipboard >"$work/xclip"
cmp -s "$work/xclip" "$work/expected" || fail "xclip reads another text from the clipboard"
xsel -b -o >"$work/xsel"
cmp -s "$work/xsel" "$work/expected" || fail "xsel reads another text from the clipboard"
echo "clipboard and primary selection: ok"
