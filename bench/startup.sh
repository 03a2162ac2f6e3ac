#!/usr/bin/env bash
# Start-up to the window painted, the program's window against a bare Qt
# window built the same way: median wall time of 15 runs each.
#   startup.sh BUILD_DIR
set -euo pipefail
build=$1
median() {
  for _ in $(seq 15); do
    "$build/bench/run_timed" "$build/bench/window_bench" startup "$1" 2>&1 >/dev/null |
      sed -n 's/.*: \([0-9.]*\) s wall.*/\1/p'
  done | sort -n | sed -n 8p
}
bare=$(median bare)
hensai=$(median hensai)
awk -v h="$hensai" -v b="$bare" \
  'BEGIN { printf "start-up to first paint: hensai %s s, bare Qt window %s s, ratio %.2f\n", h, b, h / b }'
