#!/usr/bin/python3
# 比較 over the accessibility bus, as a screen reader walks a table: its four
# plans as column headers, the figures as row headers, each cell its figure;
# the box of the plan to keep by its name.
#   accessibility_plans_test.py     prints 案 A's 総返済額
import sys
import time

from atspi_tree import application, find

window = find(application(), "ローン計算")
table = None
for _ in range(50):
    table = find(window, "比較", "table")
    if table is not None and table.queryTable().nColumns >= 4:
        break
    time.sleep(0.1)
if table is None:
    sys.exit("FAIL: no 比較 table")
grid = table.queryTable()
headers = [grid.getColumnHeader(c).name if grid.getColumnHeader(c) else "" for c in range(grid.nColumns)]
if headers[:4] != ["案 A", "案 B", "案 C", "案 D"]:
    sys.exit("FAIL: the plans read as %r" % headers)
rows = [grid.getRowHeader(r).name if grid.getRowHeader(r) else "" for r in range(grid.nRows)]
if "総返済額" not in rows:
    sys.exit("FAIL: the figures read as %r" % rows)
total = rows.index("総返済額")
for _ in range(50):
    cells = [grid.getAccessibleAt(total, c).name for c in range(4)]
    if all(cells):
        break
    time.sleep(0.1)
if len(set(cells)) != 1:
    sys.exit("FAIL: four plans of the same terms read %r" % cells)
# The plan box by what it chooses, not by the plan it shows.
if find(window, "入れる案", "combo box") is None:
    sys.exit("FAIL: no combo box named 入れる案")
print(cells[0])
