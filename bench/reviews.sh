#!/usr/bin/env bash
# Reviews of the 5-year rules: hensai-cli --summary over 200,000,000
# payments whose payment of 0 yen every review holds to its cap, a review
# every five years (3,333,333), text and JSON Lines to /dev/null. The wall
# time and the peak memory (target: under 32 MB, whatever the reviews).
#   reviews.sh BUILD_DIR
set -euo pipefail
build=$1
terms="--method level --payments 200000000 --rate 0.0001 --rate-change 2005/10:0.003 --five-year-rule --summary"
for format in "--format text" "--format jsonl"; do
  # shellcheck disable=SC2086
  measured=$("$build/bench/run_timed" --stdout /dev/null "$build/cli/hensai-cli" $terms $format 2>&1)
  echo "--summary $format, 3,333,333 reviews: ${measured#*: } (target under 32 MB)"
done
