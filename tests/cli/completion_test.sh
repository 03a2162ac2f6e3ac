#!/usr/bin/env bash
# Bash completion of hensai-cli: options, and the values after an option,
# given as the next word or after "=".
#   completion_test.sh COMPLETION_FILE
set -euo pipefail
. "$1"

failures=0
expect() {  # the words completed, then the command line's words
  local want=$1
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _hensai_cli
  if [ "${COMPREPLY[*]}" != "$want" ]; then
    echo "FAIL: '${COMP_WORDS[*]}' completes to '${COMPREPLY[*]}', not '$want'" >&2
    failures=$((failures + 1))
  fi
}

# bash splits "--format=c" into "--format", "=", "c".
expect "csv" hensai-cli --format = c
expect "text csv jsonl" hensai-cli --format =
expect "cp932 utf-8" hensai-cli --encoding ""
expect "level" hensai-cli --method = l
expect "equal level" hensai-cli --method ""
expect "twice-yearly" hensai-cli --interval = t
expect "--format" hensai-cli --fo
expect "--prepay" hensai-cli --prep
expect "--summary" hensai-cli --su
expect "--bonus" hensai-cli --bon
expect "--five-year-rule" hensai-cli --fiv
expect "" hensai-cli --bonus ""
expect "new resale existing" hensai-cli --deduction ""
expect "certified zeh energy other" hensai-cli --deduction new : ""
expect "zeh" hensai-cli --deduction new : z
expect "--deduction --deduction-cap --deduction-years --deduction-rate" hensai-cli --ded
expect "" hensai-cli --price ""
expect "" hensai-cli --fee ""
expect "cash loan" hensai-cli --fee 2.2% : ""
expect "loan" hensai-cli --guarantee 618420 : l
expect "--effective-rate" hensai-cli --eff
expect "" hensai-cli --rate ""
expect "--rate --rate-change --rate-path" hensai-cli --rate
expect "--stress --step" hensai-cli --st
expect "" hensai-cli --stress ""
[ "$failures" -eq 0 ] && echo "completion: ok"
