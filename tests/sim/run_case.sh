#!/usr/bin/env bash
# Runs one scripted case through gulpo-sim and compares its trace with the
# one checked in; then runs it again with a `shot` before its first line,
# which makes the simulator keep and draw every pixel (a script without a
# shot draws nothing), and expects the very same trace. On a difference,
# keeps the new trace and shows where the two part.
#   run_case.sh GULPO_SIM SCRIPT EXPECTED ACTUAL
sim=$1 script=$2 expected=$3 actual=$4
. "$(dirname "$0")/../lib.sh"

# compare WHAT TRACE: 0 when TRACE is the expected one.
compare() {
  if cmp -s "$expected" "$2"; then
    return 0
  fi
  line=$(cmp "$expected" "$2" 2>&1 | sed -n 's/.* line \([0-9]*\).*/\1/p')
  echo "$1: trace differs from $expected${line:+ from line $line} (new trace kept in $2)"
  if [ -n "$line" ]; then
    echo "expected: $(sed -n "${line}p" "$expected" | cut -c1-600)"
    echo "actual:   $(sed -n "${line}p" "$2" | cut -c1-600)"
  fi
  return 1
}

"$sim" "$script" >"$actual"
status=$?
[ "$status" -eq 0 ] || fail "gulpo-sim exited with $status on $script"
compare "the script" "$actual" || exit 1

{ echo "shot $actual.bmp"; cat "$script"; } >"$actual.drawn.script"
"$sim" "$actual.drawn.script" >"$actual.drawn"
status=$?
[ "$status" -eq 0 ] || fail "gulpo-sim exited with $status on $script with a shot"
compare "the script with a shot" "$actual.drawn" || exit 1
rm -f "$actual.bmp" "$actual.drawn.script" "$actual.drawn"
exit 0
