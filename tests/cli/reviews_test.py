#!/usr/bin/env python3
"""The reviews of the 5-year rules in hensai-cli's summary: byte for byte
the outputs recorded in tests/data/reviews_outputs.golden, with fewer
reviews than the summary shows the payments of, as many, and more.

    reviews_test.py HENSAI_CLI GOLDEN          compares
    reviews_test.py HENSAI_CLI GOLDEN --write  records what HENSAI_CLI writes
"""
import sys

sys.dont_write_bytecode = True  # nothing left in the source tree
import golden  # noqa: E402

LONG = "--method level --five-year-rule --principal 30000000 --rate 0.5 --rate-path 2006/8:0.1:12:80 --payments "
CASES = {
    "the worked check, 6 reviews": "--method level --five-year-rule --principal 30000000 --rate 0.5 --payments 420 "
                                   "--rate-change 2006/8:5",
    "9 reviews": LONG + "600",
    "10 reviews": LONG + "660",
    "11 reviews": LONG + "720",
    "14 reviews": LONG + "900",
    "333 reviews of 0 yen": "--method level --five-year-rule --principal 10000 --rate 0.0001 --payments 20000 "
                            "--rate-change 2005/10:1",
    "twice a year, 13 reviews": "--method level --five-year-rule --interval twice-yearly --principal 30000000 "
                                "--rate 0.5 --first-year 2006 --first-month 2 --payments 140 "
                                "--rate-path 2006/8:0.1:6:200",
    "with a prepayment and other blocks": LONG + "720 --prepay 2030/3:2000000 --prepay 2031/3:1000000:keep "
                                                 "--fee 2.2% --birth 1980/5",
}
OUTPUTS = {
    "summary": ["--summary"],
    "summary cp932": ["--summary", "--cp932"],
    "summary csv": ["--summary", "--format", "csv"],
    "summary jsonl": ["--summary", "--format", "jsonl"],
}

failures = golden.compare(CASES, OUTPUTS)
for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
