#!/usr/bin/env bash
# gulpo-sim as a command: its exit status, what it writes where, and that a
# bad script runs nothing.
#   check_cli.sh GULPO_SIM WORK_FOLDER
sim=$(cd "$(dirname "$1")" && pwd)/$(basename "$1") work=$2
. "$(dirname "$0")/../lib.sh"
rm -rf "$work" && mkdir -p "$work" || exit 1

# run NAME STATUS ARGS... : runs gulpo-sim, keeps out/err, checks the status.
run() {
  name=$1 want=$2
  shift 2
  "$@" >"$work/$name.out" 2>"$work/$name.err"
  got=$?
  [ "$got" -eq "$want" ] || flunk "$name: exit status $got, expected $want ($(head -c 300 "$work/$name.err"))"
}

lines() { wc -l <"$1" | tr -d ' '; }

run help 0 "$sim" --help
grep -q '^Usage: gulpo-sim' "$work/help.out" || flunk "help: no usage on standard output"
grep -q 'shot PATH' "$work/help.out" || flunk "help: the shot command is not described"
grep -q "catchup MS" "$work/help.out" && grep -q "hold MS" "$work/help.out" && grep -q "hiscore N" "$work/help.out" ||
  flunk "help: a recording's lines are not described"

# Help that cannot be written is no success.
"$sim" --help >/dev/full 2>"$work/full.err"
[ $? -ne 0 ] || flunk "help into a full disk: exit status 0"
grep -q 'cannot write the help' "$work/full.err" || flunk "help into a full disk: no message ($(cat "$work/full.err"))"

# "--" ends the options; a script may then start with "-".
printf 'key I\n' >"$work/-odd.script"
run dashdash 0 sh -c 'cd "$1" && exec "$2" -- -odd.script' sh "$work" "$sim"
grep -q '"ev":"key"' "$work/dashdash.out" || flunk "dashdash: the script after -- was not run"

# A UTF-8 byte order mark before the first command.
printf '\357\273\277key I\n' >"$work/bom.script"
run bom 0 "$sim" "$work/bom.script"
grep -q '"ev":"key"' "$work/bom.out" || flunk "bom: the first command was not run"

# A script without end is cut off, not read until memory runs out.
run endless 2 "$sim" /dev/zero
grep -q 'larger than 64 MiB' "$work/endless.err" || flunk "endless: no size in the message ($(cat "$work/endless.err"))"
[ -s "$work/endless.out" ] && flunk "endless: wrote to standard output"

# A NUL in a shot's path is refused before anything runs; the file at the
# path cut there is never written.
printf 'key I\nshot %s/nul.bmp\000.txt\n' "$work" >"$work/nul.script"
run nul 2 "$sim" "$work/nul.script"
grep -q 'line 2' "$work/nul.err" || flunk "nul: the line is not named ($(cat "$work/nul.err"))"
[ -s "$work/nul.out" ] && flunk "nul: wrote to standard output"
[ -e "$work/nul.bmp" ] && flunk "nul: wrote the path cut at the NUL"

run option 2 "$sim" --fast
[ -s "$work/option.out" ] && flunk "option: wrote to standard output"
grep -q -- '--fast' "$work/option.err" || flunk "option: the option is not named"

printf 'key I\n\n# fine so far\nwiat 10\nkey 1\n' >"$work/bad.script"
run bad 2 "$sim" "$work/bad.script"
[ -s "$work/bad.out" ] && flunk "bad: wrote to standard output"
[ "$(lines "$work/bad.err")" = 1 ] || flunk "bad: expected one line on standard error"
grep -q 'line 4' "$work/bad.err" || flunk "bad: the line number is not named: $(cat "$work/bad.err")"

run missing 2 "$sim" "$work/no-such.script"
[ -s "$work/missing.out" ] && flunk "missing: wrote to standard output"
grep -q 'no-such.script' "$work/missing.err" || flunk "missing: the file is not named"

printf 'key I\ndump\n' | run stdin 0 "$sim"
[ "$(lines "$work/stdin.out")" = 3 ] || flunk "stdin: expected a key line and two state lines"
printf 'key I\n' | run dash 0 "$sim" -
grep -q '"ev":"key"' "$work/dash.out" || flunk "dash: the script on standard input was not run"

printf 'key I\nshot %s/nowhere/shot.bmp\nkey 1\n' "$work" >"$work/shot.script"
run shot 1 "$sim" "$work/shot.script"
grep -q 'nowhere/shot.bmp' "$work/shot.err" || flunk "shot: the file is not named"
grep -q '"code":49' "$work/shot.out" && flunk "shot: ran on after the failed shot"

# A shot over the script itself, by any spelling, or over the hi score
# kept in --data-dir, is refused with its line before anything runs, and
# both files stay as they were.
mkdir -p "$work/own" "$work/own/data" && ln -sf own.script "$work/own/link"
printf '12340\n' >"$work/own/data/hiscore"
for row in "self|own.script" "spelt|../own/./own.script" "link|link" "hiscore|data/hiscore"; do
  case_=${row%%|*} shot=${row#*|}
  printf 'key I\nshot %s\nkey 1\n' "$shot" >"$work/own/own.script"
  cp "$work/own/own.script" "$work/own/was"
  run "own-$case_" 2 sh -c 'cd "$1" && exec "$2" --data-dir data own.script' sh "$work/own" "$sim"
  grep -q 'line 2: .*same file' "$work/own-$case_.err" || flunk "own-$case_: the clash is not named ($(cat "$work/own-$case_.err"))"
  [ -s "$work/own-$case_.out" ] && flunk "own-$case_: ran before refusing"
  cmp -s "$work/own/own.script" "$work/own/was" || flunk "own-$case_: the script was written over"
  [ "$(cat "$work/own/data/hiscore")" = 12340 ] || flunk "own-$case_: the hi score was written over"
done

printf 'shot %s/good.bmp\n' "$work" >"$work/good.script"
run good 0 "$sim" "$work/good.script"
[ "$(head -c 2 "$work/good.bmp")" = BM ] || flunk "good: no BMP written"
[ "$(wc -c <"$work/good.bmp" | tr -d ' ')" = $((54 + 1368 * 553)) ] || flunk "good: not a 455 x 553 24-bit BMP"

# A shot that cannot be written whole (here a file-size limit, as a full disk
# would) leaves the picture that was there and nothing else, and says why.
cp "$work/good.bmp" "$work/keep.bmp"
printf 'shot %s/keep.bmp\n' "$work" >"$work/limit.script"
(trap '' XFSZ; ulimit -f 100; exec "$sim" "$work/limit.script") >"$work/limit.out" 2>"$work/limit.err"
[ $? -eq 1 ] || flunk "limit: exit status not 1 ($(cat "$work/limit.err"))"
grep -q 'keep.bmp": .*File too large' "$work/limit.err" || flunk "limit: no path and reason ($(cat "$work/limit.err"))"
cmp -s "$work/good.bmp" "$work/keep.bmp" || flunk "limit: the picture that was there is damaged"
ls -A "$work" | grep -q 'keep.bmp.tmp-' && flunk "limit: a temporary file was left"

# Without the shell's trap the limit's signal would end the program with no
# word (status 153) and leave a temporary file: it is reported instead.
(ulimit -f 100; exec "$sim" "$work/limit.script") >"$work/nosig.out" 2>"$work/nosig.err"
[ $? -eq 1 ] || flunk "nosig: exit status not 1 ($(cat "$work/nosig.err"))"
grep -q 'File too large' "$work/nosig.err" || flunk "nosig: no reason ($(cat "$work/nosig.err"))"
cmp -s "$work/good.bmp" "$work/keep.bmp" || flunk "nosig: the picture that was there is damaged"
ls -A "$work" | grep -q 'keep.bmp.tmp-' && flunk "nosig: a temporary file was left"

# A script of the largest size, every line as short as can be, runs in a
# few times its size; with too little memory it says so, never aborts.
# (The sanitizers' shadow memory does not fit under such a limit.)
if ldd "$sim" | grep -q libasan; then
  echo "skip: the 64 MiB script under a memory limit (sanitized build)"
else
  yes 'hold 0' | head -c 67108853 >"$work/huge.script"  # with the dump: just under 64 MiB
  printf 'dump\n' >>"$work/huge.script"
  (ulimit -v 480000; exec "$sim" "$work/huge.script") >"$work/huge.out" 2>"$work/huge.err"
  [ $? -eq 0 ] || flunk "huge: not run in 480 MB ($(head -c 300 "$work/huge.err"))"
  [ "$(lines "$work/huge.out")" = 2 ] || flunk "huge: expected the dump and the final state"
  (ulimit -v 120000; exec "$sim" "$work/huge.script") >"$work/tight.out" 2>"$work/tight.err"
  status=$?
  [ $status -eq 1 ] || [ $status -eq 2 ] || flunk "tight: status $status, not 1 or 2 ($(head -c 300 "$work/tight.err"))"
  [ "$(lines "$work/tight.err")" = 1 ] || flunk "tight: not one line: $(head -c 300 "$work/tight.err")"
  grep -q 'memory' "$work/tight.err" || flunk "tight: the message does not say memory: $(cat "$work/tight.err")"
  rm -f "$work/huge.script"
fi

# The labels' font: one the player names, or Tahoma with one line saying
# why the named one could not be used.
printf 'key I\nshot %s/font.bmp\n' "$work" >"$work/font.script"
run tahoma 0 "$sim" "$work/font.script"
cp "$work/font.bmp" "$work/tahoma.bmp"
run fontenv 0 env GULPO_FONT="$work/no-such-font.ttf" "$sim" "$work/font.script"
[ "$(lines "$work/fontenv.err")" = 1 ] || flunk "fontenv: expected one line on standard error ($(cat "$work/fontenv.err"))"
grep -q '^gulpo-sim: warning: .*no-such-font.ttf cannot be used (missing); the labels use Tahoma' "$work/fontenv.err" ||
  flunk "fontenv: the font and what is used instead are not named ($(cat "$work/fontenv.err"))"
cmp -s "$work/font.bmp" "$work/tahoma.bmp" || flunk "fontenv: the shot is not drawn with Tahoma"
other=/usr/share/wine/fonts/ms_sans_serif.ttf
if [ -f "$other" ]; then
  run fontopt 0 "$sim" --font "$other" "$work/font.script"
  [ -s "$work/fontopt.err" ] && flunk "fontopt: a font that works was complained about ($(cat "$work/fontopt.err"))"
  cmp -s "$work/font.bmp" "$work/tahoma.bmp" && flunk "fontopt: the shot's labels are not in the font asked for"
fi
# With no font named, the labels come from the glyphs the build baked (no
# font file is opened); without that file, from FreeType: the same pixels.
if command -v strace >/dev/null 2>&1; then
  strace -f -e trace=open,openat -o "$work/baked.strace" "$sim" "$work/font.script" >/dev/null 2>&1
  grep -q 'tahoma\.glyphs' "$work/baked.strace" || flunk "baked: the baked glyphs were not read"
  grep -qiE '\.(ttf|otf)"' "$work/baked.strace" && flunk "baked: a font file was opened: $(grep -iE '\.(ttf|otf)"' "$work/baked.strace" | head -n 1)"
fi
mkdir -p "$work/unbaked"
cp "$sim" "$(dirname "$sim")"/*.bmp "$work/unbaked/"
[ -e "$work/unbaked/tahoma.glyphs" ] && flunk "unbaked: the copy has the baked glyphs"
run unbaked 0 "$work/unbaked/$(basename "$sim")" "$work/font.script"
cmp -s "$work/font.bmp" "$work/tahoma.bmp" || flunk "unbaked: FreeType's shot differs from the baked glyphs' one"
run fontnone 2 "$sim" --font
grep -q -- "'--font' needs a value" "$work/fontnone.err" || flunk "fontnone: no message"

# A copy of the program beside a picture that is cut short.
mkdir -p "$work/broken"
cp "$sim" "$work/broken/"
cp "$(dirname "$sim")"/*.bmp "$work/broken/"
head -c 100 "$(dirname "$sim")/level1.bmp" >"$work/broken/level1.bmp"
printf 'dump\n' >"$work/dump.script"
run broken 1 "$work/broken/$(basename "$sim")" "$work/dump.script"
[ -s "$work/broken.out" ] && flunk "broken: wrote to standard output"
grep -q 'level1.bmp' "$work/broken.err" || flunk "broken: the picture is not named: $(cat "$work/broken.err")"

echo "$failures failed"
[ "$failures" -eq 0 ]
