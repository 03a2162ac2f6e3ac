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

# With events, the summary and the yearly table: every line a JSON object with the keys scripts rely on.
EVENTS = ["--method", "level", "--prepay", "2006/8:1000000", "--rate-change", "2007/1:3.5",
          "--prepay", "2014/12:5:reduce"]
EVENT_KEYS = {
    "prepayment": ["event", "after", "year", "month", "amount", "mode", "payment", "last", "total", "balance"],
    "rate_change": ["event", "after", "year", "month", "rate", "payment", "last"],
    "skipped": ["event", "kind", "after", "year", "month"],
}
status, listing = run(EVENTS + ["--format", "jsonl"])
kinds = []
for obj in map(json.loads, listing.decode("utf-8").splitlines()):
    if "event" in obj:
        kinds.append(obj["event"])
        if list(obj.keys()) != EVENT_KEYS[obj["event"]]:
            failures.append(f"event keys differ: {list(obj.keys())}")
    elif list(obj.keys()) != KEYS:
        failures.append(f"row keys differ with events: {list(obj.keys())}")
if status != 0 or kinds != ["prepayment", "rate_change", "skipped"]:
    failures.append(f"events: exit {status}, {kinds}")
summary = json.loads(run(EVENTS + ["--format", "jsonl", "--summary"])[1])
for key in ["rows", "last_year", "last_month", "total_paid", "interest_paid", "prepaid", "first_payment",
            "final_payment", "plain", "saved"]:
    if key not in summary:
        failures.append(f"summary has no {key}")
if sorted(summary.get("saved", {})) != sorted(["interest", "rows", "years", "months", "total"]):
    failures.append(f"saved: {summary.get('saved')}")
years = [json.loads(line) for line in run(EVENTS + ["--format", "jsonl", "--yearly"])[1].decode().splitlines()]
if not years or any(list(y.keys()) != ["year", "paid", "interest", "principal", "prepaid", "balance"] for y in years):
    failures.append("yearly keys differ")
if years and years[-1]["balance"] != 0:
    failures.append("the last year's balance is not 0")

for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
