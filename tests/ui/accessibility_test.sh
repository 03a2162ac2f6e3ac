#!/usr/bin/env bash
# The listing over the real accessibility bus (at-spi2-core), read with
# pyatspi as screen readers read it: its first and 120th rows equal hensai-cli's.
#   accessibility_test.sh HENSAI HENSAI_CLI
set -euo pipefail

hensai=$1
hensai_cli=$2
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] || [ -z "${A11Y_READY:-}" ]; then
  # The accessibility bus's socket in a folder of this run's own, not the
  # home's: another run beside this one would remove it as it ends.
  runtime=$(mktemp -d)
  status=0
  env A11Y_READY=1 XDG_RUNTIME_DIR="$runtime" dbus-run-session -- "$0" "$@" || status=$?
  rm -rf "$runtime"
  exit $status
fi
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0
# The scripts share a module: no compiled copy of it left in the sources.
export PYTHONDONTWRITEBYTECODE=1
. "$(dirname "$0")/window_session.sh" "$@"

# Before a press, the decisions are named where a new user looks.
/usr/bin/python3 "$(dirname "$0")/accessibility_decisions_test.py" start || fail "the decisions before a press"

click 90 289  # 元金均等返済
sleep 0.5
/usr/bin/python3 "$(dirname "$0")/accessibility_test.py" 1 120 >"$work/read" || fail "$(cat "$work/read")"
"$hensai_cli" | sed -n '2p;121p' >"$work/expected"
cmp -s "$work/read" "$work/expected" || fail "read over AT-SPI: $(cat "$work/read") expected: $(cat "$work/expected")"
cat "$work/read"
echo "accessibility of the listing: ok"

# After it, a button beside the views opens each of them from its menu: 借り換え here.
/usr/bin/python3 "$(dirname "$0")/accessibility_decisions_test.py" button || fail "the decisions' button"
xdotool key --window "$window" alt+m
sleep 0.5
xdotool key r
sleep 0.5
/usr/bin/python3 "$(dirname "$0")/accessibility_decisions_test.py" opened || fail "the decisions' menu"
xdotool key alt+k Home Escape  # back to 繰上返済 for what follows
sleep 0.3
echo "accessibility of the decisions: ok"

# The events dialog: its choices named for what they choose, and a refusal
# heard in the refused field's description.
xdotool key --window "$window" alt+e
sleep 1
/usr/bin/python3 "$(dirname "$0")/accessibility_dialog_test.py" names || fail "the dialog's names"
xdotool type 2006
xdotool key Tab
xdotool type 8
xdotool key Tab
xdotool type 0
xdotool key Return
sleep 0.5
refusal=$(/usr/bin/python3 "$(dirname "$0")/accessibility_dialog_test.py" refusal)
[ "$refusal" = "繰上返済 2006/8 の金額 0 は 1 円以上ではありません" ] || fail "the refusal read: $refusal"
# The bonus part's refusal too: the keyboard back in its box, the refusal its description.
xdotool key alt+b
xdotool type 40000000
xdotool key Tab
sleep 0.5
refusal=$(/usr/bin/python3 "$(dirname "$0")/accessibility_dialog_test.py" bonus)
[ "$refusal" = "ボーナス返済分 '40000000' は 1 以上、借入金額未満でなければなりません" ] || fail "the bonus refusal read: $refusal"
echo "accessibility of the events dialog: ok"

# 借入可能額・返済期間 from the events dialog (the refused bonus part emptied
# first): Alt+U on its button, disabled without an income, types nothing.
xdotool key ctrl+a BackSpace Tab
sleep 0.3
xdotool key alt+q
sleep 1
xdotool key alt+y alt+u
sleep 0.3
typed=$(/usr/bin/python3 "$(dirname "$0")/accessibility_dialog_test.py" income) || fail "$typed"
[ -z "$typed" ] || fail "Alt+U on a disabled button typed '$typed' into 年収"
xdotool key Escape
sleep 0.5
echo "accessibility of 借入可能額: ok"

# 比較: four plans kept, read as a table.
xdotool key Escape
sleep 0.3
xdotool key --window "$window" alt+h
sleep 0.3
for _ in 1 2 3 4; do
  xdotool key --window "$window" alt+k
  sleep 0.3
done
total=$(/usr/bin/python3 "$(dirname "$0")/accessibility_plans_test.py") || fail "$total"
expected=$("$hensai_cli" --summary | sed -n 's/^総返済額 *//p')
[ "$total" = "$expected" ] || fail "案 A's 総返済額 read: $total, not $expected"
echo "accessibility of 比較: ok"
