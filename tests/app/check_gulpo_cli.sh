#!/usr/bin/env bash
# gulpo's command line from outside, and gulpo-sim's --data-dir.
#   check_gulpo_cli.sh GULPO GULPO_SIM WORK_FOLDER
# A bad command line must end with status 2 before any window opens: the
# runs have no display, so a game that tried to open one would end with 1.
set -u
gulpo=$1 sim=$2 work=$3
. "$(dirname "$0")/../lib.sh"
rm -rf "$work" && mkdir -p "$work" || exit 1
# Home and the XDG folders point into the work folder: nothing here may
# touch the real ones, and what the programs write can be seen.
sandbox_home
unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER
export SDL_AUDIODRIVER=dummy GULPO_NO_MESSAGE_BOX=1

# run NAME STATUS PROGRAM ARGS... : keeps out/err, checks the status.
run() {
  local name=$1 want=$2
  shift 2
  timeout 120 "$@" >"$work/$name.out" 2>"$work/$name.err" </dev/null
  local got=$?
  [ "$got" -eq "$want" ] || flunk "$name: exit status $got, expected $want ($(head -c 300 "$work/$name.err"))"
}

run help 0 "$gulpo" --help
grep -q '^Usage: gulpo \[OPTION\]' "$work/help.out" || flunk "help: no usage on standard output"
grep -q -- '--scale N' "$work/help.out" || flunk "help: --scale is not described"
grep -qE '^  P +pause' "$work/help.out" || flunk "help: the P key is not described"
[ -s "$work/help.err" ] && flunk "help: wrote to standard error"

run version 0 "$gulpo" --version
grep -qE '^gulpo [0-9]+\.[0-9]+\.[0-9]+$' "$work/version.out" || flunk "version: $(cat "$work/version.out")"

# bad NAME WHAT ARGS... : status 2, one line naming WHAT, then where the
# help is, in the GNU manner (not the whole help).
bad() {
  local name=$1 what=$2
  shift 2
  run "$name" 2 "$gulpo" "$@"
  [ -s "$work/$name.out" ] && flunk "$name: wrote to standard output"
  head -n 1 "$work/$name.err" | grep -qF -- "$what" || flunk "$name: the first line does not name $what: $(head -n 1 "$work/$name.err")"
  sed -n 2p "$work/$name.err" | grep -qx "Try 'gulpo --help' for more information." ||
    flunk "$name: no pointer to --help after the message"
  [ "$(wc -l <"$work/$name.err")" = 2 ] || flunk "$name: more than two lines: $(cat "$work/$name.err")"
}
bad unknown "'--fast'" --fast
bad value "'warp' for --speed" --speed=warp
bad missing "'--scale' needs a value" --scale
bad scale "'0' for --scale" --scale 0
bad operand "'extra'" --mute extra
bad ambiguous "'--s' is ambiguous" --s=1
bad empty-record "'--record' needs a file name" --record ''
bad empty-trace "'--trace' needs a file name" --trace=
bad empty-replay "'--replay' needs a file name" --replay ''
bad lone-force "--force goes with --record or --trace" --force
# Control characters reach the terminal escaped: no title change, no colours.
bad escaped "'\\x1b]2;PWNED\\x07'" $'\e]2;PWNED\a'
grep -q $'\e' "$work/escaped.err" && flunk "escaped: an escape character reached the terminal"
# Bytes that are not UTF-8 are escaped too; good UTF-8 is shown as it is.
bad utf8 "'café\\xff'" $'caf\xc3\xa9\xff'
LC_ALL=C grep -q $'\xff' "$work/utf8.err" && flunk "utf8: a byte that is not UTF-8 reached the terminal"
[ -e "$HOME/data" ] || [ -e "$HOME/config" ] && flunk "a bad command line touched the data or config folder"

# "last" and "best" stand for the kept games: a trace over the very file
# they name is refused as one over any script is, even with --force, and
# only the names the game writes are bests.
kept="$HOME/data/gulpo/replays"
mkdir -p "$kept"
printf 'dump\n' >"$kept/last.script"
printf 'dump\n' >"$kept/best-20261213-180231-12340.script"
printf 'not a game\n' >"$kept/best-+2026121-180231-99999.script"
for which in last:last.script best:best-20261213-180231-12340.script; do
  word=${which%%:*} file=$kept/${which#*:}
  run "kept$word" 2 "$gulpo" --replay "$word" --trace "$file" --force
  grep -q "the same file" "$work/kept$word.err" || flunk "kept$word: $(head -c 300 "$work/kept$word.err")"
  [ "$(cat "$file")" = dump ] || flunk "kept$word: the kept game was written over"
  [ -e "$file.part" ] && flunk "kept$word: a .part was left"
done
rm "$kept/best-20261213-180231-12340.script"
run lookalike 2 "$gulpo" --replay best
grep -q "^gulpo: no best game is kept yet" "$work/lookalike.err" ||
  flunk "lookalike: a name the game never writes was taken for a best: $(head -c 300 "$work/lookalike.err")"
rm -rf "$HOME/data"

# gulpo-sim keeps the hi score only in the folder it is given.
printf 'dump\n' >"$work/dump.script"
mkdir -p "$HOME/data/gulpo"
echo 77777 >"$HOME/data/gulpo/hiscore"
run nodir 0 "$sim" "$work/dump.script"
grep -q '"hi":10000,' "$work/nodir.out" || flunk "nodir: the simulator read the game's own hi score"

mkdir -p "$work/data"
echo 23456 >"$work/data/hiscore"
run saved 0 "$sim" --data-dir "$work/data" "$work/dump.script"
grep -q '"game":{"enhanced":-1,"hi":23456,' "$work/saved.out" || flunk "saved: the hi score 23456 was not read"
[ "$(cat "$work/data/hiscore")" = 23456 ] || flunk "saved: the file changed"

mkdir -p "$work/broken"
echo "lots" >"$work/broken/hiscore"
run broken 0 "$sim" --data-dir="$work/broken" "$work/dump.script"
grep -q '"hi":10000,' "$work/broken.out" || flunk "broken: not the built-in hi score"
[ "$(grep -c . "$work/broken.err")" = 1 ] || flunk "broken: expected one warning: $(cat "$work/broken.err")"
grep -q "^gulpo-sim: warning: $work/broken/hiscore: " "$work/broken.err" || flunk "broken: the warning does not name the file"
[ "$(cat "$work/broken/hiscore.bad" 2>/dev/null)" = lots ] || flunk "broken: the bad file was not kept as hiscore.bad"

run simversion 0 "$sim" --version
grep -qE '^gulpo-sim [0-9]+\.[0-9]+\.[0-9]+$' "$work/simversion.out" || flunk "simversion: $(cat "$work/simversion.out")"

run nodata 2 "$sim" --data-dir
grep -q -- "--data-dir" "$work/nodata.err" || flunk "nodata: the option is not named"

find "$work" -name '*.tmp-*' | grep -q . && flunk "a temporary file was left behind"
echo "$failures failed"
[ "$failures" -eq 0 ]
