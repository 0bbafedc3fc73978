#!/bin/sh
# gulpo-sim as a command: its exit status, what it writes where, and that a
# bad script runs nothing.
#   check_cli.sh GULPO_SIM WORK_FOLDER
sim=$1 work=$2
failures=0
rm -rf "$work" && mkdir -p "$work" || exit 1

fail() {
  echo "FAIL: $1"
  failures=$((failures + 1))
}

# run NAME STATUS ARGS... : runs gulpo-sim, keeps out/err, checks the status.
run() {
  name=$1 want=$2
  shift 2
  "$@" >"$work/$name.out" 2>"$work/$name.err"
  got=$?
  [ "$got" -eq "$want" ] || fail "$name: exit status $got, expected $want ($(head -c 300 "$work/$name.err"))"
}

lines() { wc -l <"$1" | tr -d ' '; }

run help 0 "$sim" --help
grep -q '^Usage: gulpo-sim' "$work/help.out" || fail "help: no usage on standard output"
grep -q 'shot PATH' "$work/help.out" || fail "help: the shot command is not described"
grep -q "catchup MS" "$work/help.out" && grep -q "hold MS" "$work/help.out" && grep -q "hiscore N" "$work/help.out" ||
  fail "help: a recording's lines are not described"

run option 2 "$sim" --fast
[ -s "$work/option.out" ] && fail "option: wrote to standard output"
grep -q -- '--fast' "$work/option.err" || fail "option: the option is not named"

printf 'key I\n\n# fine so far\nwiat 10\nkey 1\n' >"$work/bad.script"
run bad 2 "$sim" "$work/bad.script"
[ -s "$work/bad.out" ] && fail "bad: wrote to standard output"
[ "$(lines "$work/bad.err")" = 1 ] || fail "bad: expected one line on standard error"
grep -q 'line 4' "$work/bad.err" || fail "bad: the line number is not named: $(cat "$work/bad.err")"

run missing 2 "$sim" "$work/no-such.script"
[ -s "$work/missing.out" ] && fail "missing: wrote to standard output"
grep -q 'no-such.script' "$work/missing.err" || fail "missing: the file is not named"

printf 'key I\ndump\n' | run stdin 0 "$sim"
[ "$(lines "$work/stdin.out")" = 3 ] || fail "stdin: expected a key line and two state lines"
printf 'key I\n' | run dash 0 "$sim" -
grep -q '"ev":"key"' "$work/dash.out" || fail "dash: the script on standard input was not run"

printf 'key I\nshot %s/nowhere/shot.bmp\nkey 1\n' "$work" >"$work/shot.script"
run shot 1 "$sim" "$work/shot.script"
grep -q 'nowhere/shot.bmp' "$work/shot.err" || fail "shot: the file is not named"
grep -q '"code":49' "$work/shot.out" && fail "shot: ran on after the failed shot"

printf 'shot %s/good.bmp\n' "$work" >"$work/good.script"
run good 0 "$sim" "$work/good.script"
[ "$(head -c 2 "$work/good.bmp")" = BM ] || fail "good: no BMP written"
[ "$(wc -c <"$work/good.bmp" | tr -d ' ')" = $((54 + 1368 * 553)) ] || fail "good: not a 455 x 553 24-bit BMP"

# A copy of the program beside a picture that is cut short.
mkdir -p "$work/broken"
cp "$sim" "$work/broken/"
cp "$(dirname "$sim")"/*.bmp "$work/broken/"
head -c 100 "$(dirname "$sim")/level1.bmp" >"$work/broken/level1.bmp"
printf 'dump\n' >"$work/dump.script"
run broken 1 "$work/broken/$(basename "$sim")" "$work/dump.script"
[ -s "$work/broken.out" ] && fail "broken: wrote to standard output"
grep -q 'level1.bmp' "$work/broken.err" || fail "broken: the picture is not named: $(cat "$work/broken.err")"

echo "$failures failed"
[ "$failures" -eq 0 ]
