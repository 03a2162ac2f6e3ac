#!/usr/bin/python3
# The events dialog over the accessibility bus, as a screen reader finds it:
#   accessibility_dialog_test.py names      its fields and choices by their names and roles
#   accessibility_dialog_test.py refusal    the refused amount's field describes the refusal
import sys
import time

from atspi_tree import find, hensai, wait_for


def dialog():
    """The events dialog: the window's button has the same name, so it is the top level of that name."""
    app = hensai()
    if app is None:
        return None
    for j in range(app.childCount):
        top = app.getChildAtIndex(j)
        if top is not None and top.name == "繰上返済・金利変更":
            return top
    return None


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
    field = find(window, "金額（円）")
    if field is None:
        sys.exit("FAIL: no amount field")
    for _ in range(50):
        if field.description:
            break
        time.sleep(0.1)
    print(field.description)
