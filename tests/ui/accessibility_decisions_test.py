#!/usr/bin/python3
# The decisions beside the schedule, as a screen reader user finds them:
#   accessibility_decisions_test.py start   before a press, the listing and the events button name them
#   accessibility_decisions_test.py button  after it, the button beside the views that opens them
#   accessibility_decisions_test.py opened  the events dialog, opened from that button's menu
import sys

from atspi_tree import application, find, wait_for

DECISIONS = ("借り換え", "住宅ローン控除", "借入可能額・返済期間")

app = application()
window = wait_for(lambda: find(app, "ローン計算"), "no window named ローン計算")
if sys.argv[1] == "start":
    for name in ("返済予定表", "繰上返済・金利変更…"):
        node = find(window, name)
        if node is None:
            sys.exit("FAIL: no %s" % name)
        missing = [decision for decision in DECISIONS if decision not in node.description]
        if missing:
            sys.exit("FAIL: %s's description %r does not name %s" % (name, node.description, ", ".join(missing)))
    print("named before a press: " + ", ".join(DECISIONS))
elif sys.argv[1] == "button":
    if find(window, "借り換え・控除・借入可能額", "push button") is None:
        sys.exit("FAIL: no button 借り換え・控除・借入可能額 beside the views")
else:
    # Popup menus are not on the tree; what their entry opens is.
    def events():
        for i in range(app.childCount):
            top = app.getChildAtIndex(i)
            if top is not None and top.name == "繰上返済・金利変更":
                return top
        return None
    wait_for(events, "the menu's 借り換え did not open the events dialog")
