#!/usr/bin/env bash
# Runs each fuzzer for a bounded time on its committed seeds.
#
#   run.sh BUILD_DIR [SECONDS]
#
# What a fuzzer learns goes to BUILD_DIR/fuzz-corpus (the committed seeds
# stay as they are); an input that breaks a check, crashes or trips a
# sanitizer lands in BUILD_DIR/fuzz-artifacts. Copy such a file into
# tests/fuzz/regressions/<script|picture>/ and `make test` replays it from
# then on.
set -u

build=${1:?build folder}
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
status=0

for target in script picture; do
  fuzzer="$build/bin/fuzz_$target"
  [ -x "$fuzzer" ] || { echo "fuzz: $fuzzer is not built"; exit 1; }
  corpus="$build/fuzz-corpus/$target"
  artifacts="$build/fuzz-artifacts/$target"
  mkdir -p "$corpus" "$artifacts"
  extra=()
  [ "$target" = script ] && extra+=(-dict="$here/script.dict")
  seeds=("$here/corpus/$target")
  [ -d "$here/regressions/$target" ] && seeds+=("$here/regressions/$target")
  echo "fuzz_$target: ${seconds} s on $(ls "$here/corpus/$target" | wc -l) seeds"
  rc=0
  "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$artifacts/" "${extra[@]}" "$corpus" "${seeds[@]}" \
    >"$build/fuzz_$target.log" 2>&1 || rc=$?
  grep -E '^#[0-9]+ *DONE|^stat::(number_of_executed_units|peak_rss_mb|new_units_added)' \
    "$build/fuzz_$target.log" | sed "s/^/  /"
  if [ "$rc" -ne 0 ]; then
    status=1
    echo "fuzz_$target FAILED (status $rc):"
    grep -E 'ERROR|SUMMARY|fuzz_(script|picture):|Test unit written' "$build/fuzz_$target.log" | head -n 10 | sed "s/^/  /"
    echo "  keep the input: cp $artifacts/<file> $here/regressions/$target/"
  else
    echo "fuzz_$target: no failure"
  fi
done
exit "$status"
