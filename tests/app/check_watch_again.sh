#!/usr/bin/env bash
# R at the end of a replay in the real window (Xvfb, xdotool), with --trace
# and no sound device: the next window replays again and writes its own
# trace anew (never "already there"), the device's warning is told once,
# and Esc then ends the program with status 0.
#   check_watch_again.sh GULPO
# Exits 77 (skipped) when a tool it needs is not installed.
set -u
gulpo=${1:?path to gulpo}
. "$(dirname "$0")/../lib.sh"
need xdotool
sandbox_home
start_xvfb
export GULPO_NO_MESSAGE_BOX=1 SDL_AUDIODRIVER=no-such-driver
fail_log="$work/err"

inode() { stat -c %i "$1" 2>/dev/null; }

printf 'key I\nkey 1\nwait 3000\ndump\n' >"$work/short.script"
trace=$work/watched.trace
"$gulpo" --replay "$work/short.script" --replay-speed 8 --trace "$trace" >"$work/out" 2>"$work/err" &
pid=$!
# Only a game not yet waited for: a number already reaped may be another
# program's by then.
on_exit '[ -n "$pid" ] && kill "$pid"'
wait_for 600 test -f "$trace" || fail "the first replay did not end within a minute"
first=$(inode "$trace")
cp "$trace" "$work/first.trace"
wid=$(gulpo_window "$pid")
[ -n "$wid" ] || fail "no window for the ended replay"
keys r
written_anew() { [ "$(inode "$trace")" != "$first" ] && [ -s "$trace" ]; }
wait_for 600 written_anew || fail "watched again, the trace was not written anew"
cmp -s "$trace" "$work/first.trace" || fail "the trace written again differs"
wid=$(gulpo_window "$pid")
[ -n "$wid" ] || fail "no window for the replay watched again"
keys Escape
wait "$pid"
status=$?
pid=""
[ "$status" -eq 0 ] || fail "the program ended with status $status"
grep -q "already there" "$work/err" && fail "the viewer's own trace was refused"
told=$(grep -c "no audio device" "$work/err")
[ "$told" -eq 1 ] || fail "the missing sound device was told $told times"
echo "PASS: R replays again, writes its trace anew and tells the sound's warning once"
