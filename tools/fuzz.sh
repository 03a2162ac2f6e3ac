#!/usr/bin/env bash
# Runs each fuzz target for a while over its corpus in fuzz/corpus.
#   fuzz.sh BUILD_DIR SECONDS [--keep]
# With --keep, the new inputs each target finds go into its corpus (to be
# committed); without, they go to a scratch folder. Failing inputs are
# written into BUILD_DIR.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
seconds=$2
keep=${3:-}
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for target in parse_integer parse_real schedule; do
  corpus=fuzz/corpus/$target
  if [ "$keep" = --keep ]; then
    folders=("$corpus")
  else
    scratch=$(mktemp -d)
    folders=("$scratch" "$corpus")
  fi
  echo "fuzzing $target for $seconds s"
  status=0
  "$build/fuzz/${target}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$build/$target-" -print_final_stats=1 "${folders[@]}" >"$build/$target.log" 2>&1 || status=$?
  grep -E '^(#[0-9]+.*DONE|stat::number_of_executed_units|SUMMARY)' "$build/$target.log" || true
  [ "$keep" = --keep ] || rm -rf "$scratch"
  [ "$status" -eq 0 ] || { tail -40 "$build/$target.log" >&2; echo "$target failed: see $build/$target-*" >&2; exit 1; }
done
