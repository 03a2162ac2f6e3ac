#!/usr/bin/env python3
"""Rewrites the built-in code page 932 table in calc/text/cp932.cpp with every
non-ASCII character of the string literals under calc/ and cli/ (where iconv has no
code page 932, as under qemu-user or in the browser, the table is all there is).
With --check it rewrites nothing and fails when the table is not that one.
Characters code page 932 lacks are left out: texts that hold them are never
written in it (iconv refuses them too, so the tests on x86 find any that are)."""
import pathlib
import re
import sys

root = pathlib.Path(__file__).resolve().parent.parent
literal = re.compile(r'"(?:[^"\\\n]|\\.)*"')
characters = set()
for path in sorted(p for folder in ("calc", "cli") for p in (root / folder).rglob("*")):
    if path.suffix not in (".cpp", ".h"):
        continue
    for line in path.read_text(encoding="utf-8").splitlines():
        if line.lstrip().startswith("//"):
            continue
        for match in literal.finditer(line):
            characters.update(c for c in match.group() if ord(c) >= 0x80)

entries = []
for c in sorted(characters):
    try:
        code = c.encode("cp932")
    except UnicodeEncodeError:
        continue
    if len(code) != 2:
        sys.exit(f"{c!r} is not a two-byte character of code page 932")
    entries.append(f"{{0x{ord(c):04X}, 0x{code.hex().upper()}}}")

lines = []
line = "   "
for entry in entries:
    if len(line) + len(entry) + 2 > 116:
        lines.append(line.rstrip())
        line = "   "
    line += f" {entry},"
lines.append(line.rstrip())

source = root / "calc/text/cp932.cpp"
text = source.read_text(encoding="utf-8")
start = text.index("constexpr Character kOwnCharacters[] = {\n") + len("constexpr Character kOwnCharacters[] = {\n")
end = text.index("};", start)
table = "\n".join(lines) + "\n"
if "--check" in sys.argv[1:]:
    if text[start:end] != table:
        sys.exit("calc/text/cp932.cpp: the built-in table is not that of the program's texts: "
                 "run tools/cp932_table.py")
    sys.exit(0)
source.write_text(text[:start] + table + text[end:], encoding="utf-8")
print(f"{len(entries)} characters")
