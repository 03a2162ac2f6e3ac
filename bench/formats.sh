#!/usr/bin/env bash
# hensai-cli over 10,000,000 rows into a pipe, in each output format: median
# wall time of 7 runs each, and each against the text output.
#   formats.sh BUILD_DIR
set -euo pipefail
build=$1
median() {
  for _ in $(seq 7); do
    "$build/bench/run_timed" sh -c "'$build/cli/hensai-cli' --method equal --payments 10000000 $1 | cat >/dev/null" \
      2>&1 >/dev/null | sed -n 's/.*: \([0-9.]*\) s wall.*/\1/p'
  done | sort -n | sed -n 4p
}
text=$(median "--format text")
for format in csv jsonl; do
  time=$(median "--format $format")
  awk -v f="$format" -v t="$time" -v x="$text" \
    'BEGIN { printf "--format %s into a pipe: %s s; --format text: %s s; ratio %.2f\n", f, t, x, t / x }'
done
