#!/usr/bin/env bash
# hensai-cli --summary with a fee, 実質金利 included, as a whole command: the
# median wall time of 7 runs at 420 and at 12,000 payments, against its
# target (5 ms and 100 ms).
#   effective_rate.sh BUILD_DIR
set -euo pipefail
build=$1
loan="--method level --principal 30000000 --rate 0.8 --borrow-year 2026 --borrow-month 3 --borrow-day 27
      --first-year 2026 --first-month 4 --first-day 27 --fee 2.2% --birth 1991/7 --summary"
for case in "420 5" "12000 100"; do
  set -- $case
  median=$(for _ in $(seq 7); do
    # shellcheck disable=SC2086
    "$build/bench/run_timed" --stdout /dev/null "$build/cli/hensai-cli" $loan --payments "$1" 2>&1 |
      sed -n 's/.*: \([0-9.]*\) s wall.*/\1/p'
  done | sort -n | sed -n 4p)
  awk -v n="$1" -v t="$median" -v target="$2" \
    'BEGIN { printf "hensai-cli --summary with 実質金利, %s payments: %.1f ms (target under %s ms)\n", n, t * 1000, target }'
done
