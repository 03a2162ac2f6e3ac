#!/usr/bin/python3
# The events dialog over the accessibility bus, as a screen reader finds it:
#   accessibility_dialog_test.py names      its fields and choices by their names and roles
#   accessibility_dialog_test.py refusal    the refused amount's field describes the refusal
#   accessibility_dialog_test.py bonus      the refused bonus part's field has the focus and describes the refusal
#   accessibility_dialog_test.py income     the text in 借入可能額・返済期間's 年収 box, which has the focus
import sys
import time

import pyatspi

from atspi_tree import find, hensai, wait_for


def dialog(title="繰上返済・金利変更"):
    """A dialog: the window's button has the same name, so it is the top level of that name."""
    app = hensai()
    if app is None:
        return None
    for j in range(app.childCount):
        top = app.getChildAtIndex(j)
        if top is not None and top.name == title:
            return top
    return None


def has_focus(node):
    """Whether the node has the keyboard, waited for up to five seconds."""
    for _ in range(50):
        if node.getState().contains(pyatspi.STATE_FOCUSED):
            return True
        time.sleep(0.1)
    return False


if sys.argv[1] == "income":
    window = wait_for(lambda: dialog("借入可能額・返済期間"), "no 借入可能額・返済期間 dialog on the accessibility bus")
    box = wait_for(lambda: find(window, "年収（円）", "text"), "no 年収 box")
    if not has_focus(box):
        sys.exit("FAIL: Alt+Y left the 年収 box without the focus")
    text = box.queryText()
    print(text.getText(0, text.characterCount))
    sys.exit(0)

window = wait_for(dialog, "no 繰上返済・金利変更 dialog on the accessibility bus")
if sys.argv[1] == "names":
    expected = {
        "種類": "combo box",
        "方式": "combo box",
        "ボーナス返済分": "text",
        "ボーナス月": "combo box",
        "5年ルール・125%ルール": "check box",
    }
    for name, role in expected.items():
        if find(window, name, role) is None:
            other = find(window, name)
            sys.exit("FAIL: no %s named %s%s" % (role, name, "" if other is None else " (a %s is)" % other.getRoleName()))
    print("named: " + ", ".join(expected))
else:
    bonus = sys.argv[1] == "bonus"
    field = find(window, "ボーナス返済分" if bonus else "金額（円）", "text" if bonus else None)
    if field is None:
        sys.exit("FAIL: no amount field")
    if bonus and not has_focus(field):
        sys.exit("FAIL: the refused bonus part's field has not the focus")
    for _ in range(50):
        if field.description:
            break
        time.sleep(0.1)
    print(field.description)
