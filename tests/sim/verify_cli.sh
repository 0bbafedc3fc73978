#!/usr/bin/env bash
# gulpo-sim --verify and --stamp as commands: what a recording holds, the
# claims it is held to, and what is refused at once, before anything runs
# (a case per way a person has tried to get a false or endless verdict).
#   verify_cli.sh GULPO_SIM WORK_FOLDER FORMAT1_RECORDING FORMAT2_RECORDING FORMAT3_RECORDING
sim=$(cd "$(dirname "$1")" && pwd)/$(basename "$1") work=$2 format1=$3 format2=$4 format3=$5
. "$(dirname "$0")/../lib.sh"
rm -rf "$work" && mkdir -p "$work" || exit 1
failures=0

# run NAME STATUS ARGS... : runs gulpo-sim (at most a minute: one that
# blocks fails the case rather than the suite), keeps out/err, checks the status.
run() {
  local name=$1 want=$2
  shift 2
  timeout 60 "$@" >"$work/$name.out" 2>"$work/$name.err" </dev/null
  local got=$?
  [ "$got" -eq "$want" ] || flunk "$name: exit status $got, expected $want ($(head -c 300 "$work/$name.err"))"
}
says() { grep -q -- "$2" "$work/$1.$3" || flunk "$1: does not say \"$2\" ($(head -c 300 "$work/$1.$3"))"; }

# Three games by a player who never steers: two to game over, one cut off.
printf 'key I\nkey 1\nwait 90000\nkey I\nkey 1\nwait 90000\nkey I\nkey 1\nwait 20000\n' >"$work/three.script"
run stamp 0 "$sim" --stamp "$work/rec.script" "$work/three.script"
run holds 0 "$sim" --verify "$work/rec.script"
says holds '^player 1 scored [0-9,]* at level 1 in [0-9,]* ticks$' out
[ "$(grep -c '^game [0-9]: ' "$work/holds.out")" = 3 ] || flunk "holds: not one line for each of the three games"
says holds '^game 3: .*, cut off$' out
says holds '^game 1: .*, normal speed, .* graphics, ticks 0 to [0-9,]*, game over$' out
run stdout 0 "$sim" --stamp - "$work/three.script"
# The same but for the time it was made (which the result's digest takes in).
grep -v '^# date: \|^# result: ' "$work/stdout.out" | cmp -s - <(grep -v '^# date: \|^# result: ' "$work/rec.script") ||
  flunk "stdout: --stamp - does not write the same recording"
cp "$work/stdout.out" "$work/stdout.script"
run stdout_holds 0 "$sim" --verify "$work/stdout.script"
run over_script 2 "$sim" --stamp "$work/three.script" "$work/three.script"
cmp -s "$work/three.script" <(printf 'key I\nkey 1\nwait 90000\nkey I\nkey 1\nwait 90000\nkey I\nkey 1\nwait 20000\n') ||
  flunk "over_script: the script was written over"
run format1 0 "$sim" --verify "$format1"
# Kept by earlier builds: their digests (pills, a power pill, a catch, a
# pause) are the ones every later build must still compute.
for format in 2 3; do
  eval "kept=\$format$format"
  run "format$format" 0 "$sim" --verify "$kept"
  says "format$format" '^player 1 scored 100 at level 1 in 990 ticks$' out
done

# The header is a claim: the speed, the graphics, the version.
sed 's/^# speed: normal$/# speed: expert/' "$work/rec.script" >"$work/speed.script"
run speed 1 "$sim" --verify "$work/speed.script"
says speed 'line 7 claims expert speed, the session starts with normal speed' err
sed 's/^# graphics: .*$/# graphics: original/' "$work/rec.script" >"$work/graphics.script"
run graphics 1 "$sim" --verify "$work/graphics.script"
says graphics 'claims original graphics' err
sed 's/^# version: .*$/# version: 99.0.0/' "$work/rec.script" >"$work/version.script"
run version 1 "$sim" --verify "$work/version.script"
says version 'departs from its header' err
sed 's/^# rules: .*$/# rules: 7/' "$work/rec.script" >"$work/rules.script"
run rules 1 "$sim" --verify "$work/rules.script"
says rules 'played under rules 7 (line 8)' err

# Bounded work: a claim of more game time than allowed, no stamp, dumps.
{ head -n 8 "$work/rec.script"; for i in $(seq 40); do echo "wait 2147483647"; done; echo dump
  grep '^# check\|^# result' "$work/rec.script"; } >"$work/bomb.script"
run bomb 1 "$sim" --verify "$work/bomb.script"
says bomb 'more game time than the limit' err
run limit 1 "$sim" --verify "$work/rec.script" --max-hours 0.01
says limit 'more game time than the limit of 36 seconds' err
run limit_bad 2 "$sim" --verify "$work/rec.script" --max-hours -1
{ echo "key I"; for i in $(seq 10); do echo "wait 2147483647"; done; } >"$work/nostamp.script"
run nostamp 1 "$sim" --verify "$work/nostamp.script"
says nostamp 'carries no stamp' err
{ head -n 8 "$work/rec.script"; yes dump | head -c $((60 * 1024 * 1024)); grep "^# check\\|^# result" "$work/rec.script"; } >"$work/dumps.script"
run dumps 1 "$sim" --verify "$work/dumps.script"
says dumps 'more than 64 dumps' err

# Only a regular file is read, and a FIFO is not waited on.
mkfifo "$work/fifo"
run fifo 2 "$sim" --verify "$work/fifo"
says fifo 'is a FIFO' err
run folder 2 "$sim" --verify "$work"
says folder 'is a folder' err
run device 2 "$sim" --verify /dev/zero
says device 'is a device' err

# The option itself: empty or twice is the command line's fault.
run empty 2 "$sim" --verify '' "$work/speed.script"
run empty_eq 2 "$sim" --verify= "$work/speed.script"
run twice 2 "$sim" --verify "$work/speed.script" --verify "$work/rec.script"
says twice 'given twice' err
[ -s "$work/empty.out" ] && flunk "empty: ran the recording as a script"

# Messages: a check line gone or repeated is named by its own line; a
# departure names the recording's line; a byte order mark is skipped.
check=$(grep -n '^# check ' "$work/rec.script" | sed -n 2p | cut -d: -f1)
sed "${check}d" "$work/rec.script" >"$work/gone.script"
run gone 1 "$sim" --verify "$work/gone.script"
says gone "line $check: it checks trace lines up to .*: a check before it is missing" err
sed "${check}p" "$work/rec.script" >"$work/again.script"
run again 1 "$sim" --verify "$work/again.script"
says again "line $((check + 1)): it repeats the check on line $check" err
key=$(grep -n '^key 1$' "$work/rec.script" | sed -n 2p | cut -d: -f1)
sed "${key}s/.*/key M/" "$work/rec.script" >"$work/edited.script"
run edited 1 "$sim" --verify "$work/edited.script"
says edited "departs from its stamp at line $key, " err
{ printf '\357\273\277'; cat "$work/rec.script"; } >"$work/bom.script"
run bom 0 "$sim" --verify "$work/bom.script"

[ "$failures" -eq 0 ] || exit 1
echo "ok: gulpo-sim --verify and --stamp"
