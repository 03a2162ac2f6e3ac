#!/usr/bin/env bash
# hensai-cli's listing of 10,000,000 rows into a pipe, against cat of the same
# bytes into a pipe: median wall time of 7 runs each, and their ratio.
#   pipe.sh BUILD_DIR [hensai-cli options...]
set -euo pipefail
build=$1
shift
options=(--method equal --payments 10000000 "$@")
bytes=$(mktemp)
trap 'rm -f "$bytes"' EXIT
"$build/cli/hensai-cli" "${options[@]}" >"$bytes"
median() {
  for _ in $(seq 7); do
    "$build/bench/run_timed" sh -c "$1" 2>&1 >/dev/null | sed -n 's/.*: \([0-9.]*\) s wall.*/\1/p'
  done | sort -n | sed -n 4p
}
cli=$(median "'$build/cli/hensai-cli' ${options[*]} | cat >/dev/null")
plain=$(median "cat '$bytes' | cat >/dev/null")
awk -v c="$cli" -v p="$plain" -v o="${options[*]}" \
  'BEGIN { printf "hensai-cli %s into a pipe: %s s; cat of the same bytes: %s s; ratio %.2f\n", o, c, p, c / p }'
