#!/usr/bin/env bash
# A rise path's changes after an early end: hensai-cli --summary over
# 100,000,000 payments with a rise every month and a prepayment that ends
# the loan in its 4th month, so that 99,999,996 changes are skipped, a line
# (or a JSON object) each; text and JSON Lines to /dev/null. The wall time,
# the peak memory (target: under 32 MB, as for any count) and the wall time
# per skipped change (the schedule without the events included).
#   skipped.sh BUILD_DIR
set -euo pipefail
build=$1
terms="--method equal --payments 100000000 --rate-path 2005/10:0.001:1:100000000 --prepay 2005/12:100000000 --summary"
for format in "--format text" "--format jsonl"; do
  # shellcheck disable=SC2086
  measured=$("$build/bench/run_timed" --stdout /dev/null "$build/cli/hensai-cli" $terms $format 2>&1)
  wall=$(sed -n 's/.*: \([0-9.]*\) s wall.*/\1/p' <<<"$measured")
  peak=$(sed -n 's/.* \([0-9.]*\) MB.*/\1/p' <<<"$measured")
  awk -v f="$format" -v w="$wall" -v p="$peak" \
    'BEGIN { printf "--summary %s, 99,999,996 skipped: %s s, %s MB at most (target under 32 MB), %.0f ns each\n", f, w, p, w * 1e9 / 99999996 }'
done
