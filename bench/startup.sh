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
echo "start-up to first paint: hensai ${hensai} s, bare Qt window ${bare} s, ratio $(echo "$hensai / $bare" | bc -l | cut -c1-4)"
