#!/usr/bin/env python3
"""No include runs back up: a file may include headers of its own wing and
of the wings below it, never of one above."""
import pathlib
import re
import sys

# Lowest first. A file belongs to the longest prefix of its path listed here.
WINGS = [
    "calc/number",
    "calc/terms",
    "calc/schedule",
    "calc/text",
    "calc/views",
    "save",
    "cli",
    "ui/application",
    "ui/listing",
    "ui/what_if",
    "ui/print",
    "ui/form",
    "ui/main",
]
RANK = {wing: rank for rank, wing in enumerate(WINGS)}


def wing_of(path):
    best = None
    for wing in WINGS:
        if path == wing or path.startswith(wing + "/") or path.startswith(wing + "."):
            if best is None or len(wing) > len(best):
                best = wing
    return best


def main(root):
    root = pathlib.Path(root)
    faults = []
    for source in sorted(root.glob("*/**/*")):
        if source.suffix not in (".h", ".cpp") or source.parts[len(root.parts)] not in ("calc", "save", "cli", "ui"):
            continue
        path = source.relative_to(root).as_posix()
        own = wing_of(path)
        if own is None:
            faults.append(f"{path}: belongs to no wing")
            continue
        for number, line in enumerate(source.read_text(encoding="utf-8").splitlines(), 1):
            match = re.match(r'#include "([^"]+)"', line)
            if not match:
                continue
            included = wing_of(match.group(1))
            if included is not None and RANK[included] > RANK[own]:
                faults.append(f"{path}:{number}: {own} includes {match.group(1)} from {included}, a wing above it")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
