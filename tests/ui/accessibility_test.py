#!/usr/bin/python3
# Reads the window over the accessibility bus as a screen reader does:
#   accessibility_test.py LINE...   prints the listing's lines LINE... (0 the header)
# and checks the listing is a document, the window's name and the summary's text.
import sys

import pyatspi

from atspi_tree import application, find

app = application()
window = find(app, "ローン計算")
if window is None:
    sys.exit("FAIL: no window named ローン計算: " + ", ".join(app.getChildAtIndex(i).name for i in range(app.childCount)))
listing = find(window, "返済予定表")
if listing is None:
    sys.exit("FAIL: no 返済予定表")
role = listing.getRoleName()
if role not in ("document frame", "document text", "table"):
    sys.exit("FAIL: 返済予定表 is a %s" % role)
text = listing.queryText()
content = text.getText(0, text.characterCount)
lines = content.split("\n")
for number in sys.argv[1:]:
    print(lines[int(number)])
# Line by line from an offset, as screen readers move.
offset = len("\n".join(lines[:120])) + 1
line, start, end = text.getTextAtOffset(offset + 3, pyatspi.TEXT_BOUNDARY_LINE_START)
if line.rstrip("\n") != lines[120]:
    sys.exit("FAIL: the line at offset %d is %r" % (offset + 3, line))
summary = find(window, "概要")
if summary is None or "総返済額" not in summary.queryText().getText(0, -1):
    sys.exit("FAIL: 概要 does not read its figures")
