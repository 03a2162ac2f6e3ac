#!/usr/bin/env bash
# Lines of unpaid interest cost what row lines cost: hensai-cli over
# 10,000,000 level rows after a rate change, with the 5-year rules (a line
# of unpaid interest after every row) and without, into a pipe, in text,
# --cp932 and JSON Lines; median of 5 runs each, and the time per line
# written with the rules against without.
#   unpaid_lines.sh BUILD_DIR
set -euo pipefail
build=$1
terms="--method level --rate 0.01 --payments 10000000 --rate-change 2005/10:0.02"
median() {
  for _ in $(seq 5); do
    "$build/bench/run_timed" sh -c "'$build/cli/hensai-cli' $terms $1 | cat >/dev/null" \
      2>&1 >/dev/null | sed -n 's/.*: \([0-9.]*\) s wall.*/\1/p'
  done | sort -n | sed -n 3p
}
for format in "--format text" "--cp932" "--format jsonl"; do
  plain=$(median "$format")
  rules=$(median "$format --five-year-rule")
  plainLines=$("$build/cli/hensai-cli" $terms $format | wc -l)
  rulesLines=$("$build/cli/hensai-cli" $terms $format --five-year-rule | wc -l)
  awk -v f="$format" -v p="$plain" -v r="$rules" -v pl="$plainLines" -v rl="$rulesLines" \
    'BEGIN { printf "%s: without the rules %s s for %d lines, with them %s s for %d lines; per line %.2f\n", f, p, pl, r, rl, (r / rl) / (p / pl) }'
done
