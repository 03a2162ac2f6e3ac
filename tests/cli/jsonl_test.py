#!/usr/bin/env python3
"""hensai-cli's JSON Lines parse with a real JSON parser, and their numbers
are the CSV's, for terms with negative amounts, exact halves, amounts of
10^18 and more, and a listing that fails part-way.

    jsonl_test.py HENSAI_CLI
"""
import json
import subprocess
import sys

CLI = sys.argv[1]
KEYS = ["number", "year", "month", "payment", "interest", "principal", "total", "balance"]
CASES = {
    "default terms, level": ["--method", "level"],
    "twice yearly, exact halves": ["--interval", "twice-yearly", "--payments", "20", "--first-year", "2006",
                                   "--first-month", "2"],
    "negative principal": ["--principal", "-1000", "--rate", "12", "--payments", "3"],
    "amounts of 10^18 and more": ["--principal", "2000000000", "--rate", "1e300", "--payments", "3"],
    "failure part-way": ["--borrow-year", "2147483647", "--first-year", "2147483647", "--first-month", "10"],
}


def run(arguments):
    result = subprocess.run([CLI] + arguments, capture_output=True, env={"LC_ALL": "C"})
    return result.returncode, result.stdout


failures = []
for name, terms in CASES.items():
    csv_status, csv_bytes = run(terms + ["--format", "csv"])
    jsonl_status, jsonl_bytes = run(terms + ["--format", "jsonl"])
    if csv_status != jsonl_status:
        failures.append(f"{name}: exit {csv_status} for csv, {jsonl_status} for jsonl")
    records = csv_bytes.decode("cp932").split("\r\n")
    if records[0] != "回,年,月,返済額,利息分,元金分,返済総額,残額" or records[-1] != "":
        failures.append(f"{name}: CSV header or end wrong: {records[0]!r}, {records[-1]!r}")
    rows = [[int(field) for field in record.split(",")] for record in records[1:-1]]
    text = jsonl_bytes.decode("utf-8")
    if not text.endswith("\n") and rows:
        failures.append(f"{name}: JSON Lines do not end with LF")
    objects = [json.loads(line) for line in text.splitlines()]
    if [list(obj.keys()) for obj in objects] != [KEYS] * len(objects):
        failures.append(f"{name}: keys differ")
    # Python's integers are exact, whatever their size.
    numbers = [[obj[key] for key in KEYS] for obj in objects]
    if numbers != rows:
        failures.append(f"{name}: JSON numbers differ from the CSV's")
    if not rows and name != "failure part-way":
        failures.append(f"{name}: no rows")

huge = json.loads(run(CASES["amounts of 10^18 and more"] + ["--format", "jsonl"])[1].splitlines()[0])
if not isinstance(huge["payment"], int) or huge["payment"] < 10**18:
    failures.append(f"an amount of 10^18 or more is not a whole JSON number: {huge['payment']!r}")

for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
