#!/bin/sh
# Runs one scripted case through gulpo-sim and compares its trace with the
# one checked in. On a difference, keeps the new trace and shows where the
# two part.
#   run_case.sh GULPO_SIM SCRIPT EXPECTED ACTUAL
sim=$1 script=$2 expected=$3 actual=$4

"$sim" "$script" >"$actual"
status=$?
if [ "$status" -ne 0 ]; then
  echo "gulpo-sim exited with $status on $script"
  exit 1
fi
if cmp -s "$expected" "$actual"; then
  exit 0
fi
line=$(cmp "$expected" "$actual" 2>&1 | sed -n 's/.* line \([0-9]*\).*/\1/p')
echo "trace differs from $expected${line:+ from line $line} (new trace kept in $actual)"
if [ -n "$line" ]; then
  echo "expected: $(sed -n "${line}p" "$expected" | cut -c1-600)"
  echo "actual:   $(sed -n "${line}p" "$actual" | cut -c1-600)"
fi
exit 1
