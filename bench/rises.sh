#!/usr/bin/env bash
# hensai-cli's 金利上昇 as a whole command, the stress table and the
# break-even rise against 1.9 % at 420 payments: the median wall time of 7
# runs against its target (50 ms); then rises_bench at 10,000,000 payments.
#   rises.sh BUILD_DIR
set -euo pipefail
build=$1
loan="--method level --principal 30000000 --rate 0.5 --payments 420 --borrow-year 2026 --borrow-month 3
      --borrow-day 27 --first-year 2026 --first-month 4 --first-day 27 --stress 2027/3 --fixed 1.9"
median=$(for _ in $(seq 7); do
  # shellcheck disable=SC2086
  "$build/bench/run_timed" --stdout /dev/null "$build/cli/hensai-cli" $loan 2>&1 |
    sed -n 's/.*: \([0-9.]*\) s wall.*/\1/p'
done | sort -n | sed -n 4p)
awk -v t="$median" 'BEGIN { printf "hensai-cli --stress --fixed, 420 payments: %.1f ms (target under 50 ms)\n", t * 1000 }'
"$build/bench/rises_bench" 10000000
