#!/usr/bin/env python3
"""Skipped events in hensai-cli's summary and listing: byte for byte the
outputs recorded in tests/data/skipped_outputs.golden (rise paths whose later
changes a prepayment or a refinance leaves, typed events after the end, a
prepayment below the next principal), and a path of millions of changes
after an early end written in little memory.

    skipped_test.py HENSAI_CLI GOLDEN          compares
    skipped_test.py HENSAI_CLI GOLDEN --write  records what HENSAI_CLI writes
"""
import os
import subprocess
import sys

sys.dont_write_bytecode = True  # nothing left in the source tree
import golden  # noqa: E402

CLI = sys.argv[1]
ENV = golden.ENV
CASES = {
    "path after a prepayment, equal principal": "--method equal --payments 24 --rate-path 2005/10:0.001:1:30 "
                                                "--prepay 2005/12:100000000",
    "two paths and typed events after the end": "--method level --payments 60 --rate-path 2005/10:0.25:1:60 "
                                                "--rate-path 2005/10:-0.1:2:40 --prepay 2006/3:100000000 "
                                                "--prepay 2007/1:1000 --rate-change 2008/1:3",
    "paths sharing rows": "--method level --payments 60 --rate-path 2005/10:0.25:1:60 --prepay 2006/3:100000000 "
                          "--rate-path 2005/11:0.1:1:50",
    "below the next principal, then dropped rows": "--method level --payments 120 --rate-path 2006/1:0.25:12:10 "
                                                   "--prepay 2007/6:5000000:keep --prepay 2008/1:1:keep",
    "a refinance's shorter loan": "--method level --payments 120 --rate-path 2006/1:0.25:3:40:5 "
                                  "--rate-path 2006/4:0.5:6:20 --refinance 2008/3:1.5:12:100000:cash",
    "under the 5-year rules": "--method level --payments 120 --five-year-rule --rate-path 2006/1:0.5:6:20 "
                              "--prepay 2009/6:100000000",
    "twice a year": "--method level --interval twice-yearly --payments 40 --first-year 2006 --first-month 2 "
                    "--rate-path 2006/8:0.25:6:40 --prepay 2008/2:100000000",
    "with the other blocks": "--method level --payments 420 --principal 30000000 --rate 0.5 --borrow-year 2026 "
                             "--borrow-month 3 --borrow-day 27 --first-year 2026 --first-month 4 --first-day 27 "
                             "--rate-path 2027/3:0.25:12:40 --prepay 2040/3:100000000 --fee 2.2% --birth 1980/5",
}
OUTPUTS = {
    "summary": ["--summary"],
    "summary cp932": ["--summary", "--cp932"],
    "summary csv": ["--summary", "--format", "csv"],
    "summary csv utf-8": ["--summary", "--format", "csv", "--encoding", "utf-8"],
    "summary jsonl": ["--summary", "--format", "jsonl"],
    "listing cp932": ["--cp932"],
    "listing jsonl": ["--format", "jsonl"],
}


failures = golden.compare(CASES, OUTPUTS)


def streamed(arguments, last_lines):
    """Runs to the end, reading as it writes; the lines, the last ones, and the peak memory in KiB."""
    process = subprocess.Popen([CLI] + arguments, stdout=subprocess.PIPE, env=ENV)
    lines = 0
    tail = b""
    for chunk in iter(lambda: process.stdout.read(1 << 20), b""):
        lines += chunk.count(b"\n")
        tail = (tail + chunk)[-4096:]
    _, status, usage = os.wait4(process.pid, 0)
    if status != 0:
        failures.append(f"{arguments}: status {status}")
    return lines, tail.split(b"\n")[-1 - last_lines:-1], usage.ru_maxrss


# A prepayment in the 4th month ends a loan of 4,000,000 rows: 3,999,996 of
# its path's changes are skipped, each a line of the summary (before, the
# summary held them all: 1.5 GB), and 1,000,000 rows' path a line each of
# the listing (before, held until written).
LIMIT_KIB = 64 * 1024
MEASURED = "HENSAI_SANITIZED" not in os.environ
lines, last, peak = streamed("--method equal --payments 4000000 --rate-path 2005/10:0.001:1:4000000 "
                             "--prepay 2005/12:100000000 --summary".split(), 1)
if lines != 3999996 + 22 or last != ["適用されなかった金利変更        335338/12".encode()]:
    failures.append(f"summary of 4,000,000: {lines} lines, ending {last}")
if MEASURED and peak > LIMIT_KIB:
    failures.append(f"summary of 4,000,000: {peak} KiB at most, above {LIMIT_KIB}")
lines, last, peak = streamed("--method equal --payments 1000000 --rate-path 2005/10:0.001:1:1000000 "
                             "--prepay 2005/12:100000000 --format jsonl".split(), 1)
if lines != 4 + 4 + 999996 or not last[0].startswith(b'{"event":"skipped","kind":"rate_change","after":1000000,'):
    failures.append(f"listing of 1,000,000: {lines} lines, ending {last}")
if MEASURED and peak > LIMIT_KIB:
    failures.append(f"listing of 1,000,000: {peak} KiB at most, above {LIMIT_KIB}")

for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
