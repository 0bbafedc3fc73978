#!/usr/bin/env bash
# The real window against the disk:
#   - a slow disk: every fsync takes three seconds (a shim loaded with
#     LD_PRELOAD), and the player turns the sound off and on during a game,
#     which saves the settings each time. The game must never stand still
#     for the disk: its recording, which writes down every stall of the loop
#     as a `catchup` line, shows none as long as a sync;
#   - a file-size limit (ulimit -f) reached by --trace: the game is not
#     killed by the signal, says "File too large" and keeps what it wrote
#     in the trace's .part, with no temporary file left.
#
#   disk_window.sh GULPO SLOW_FSYNC_SHIM
#
# Exits 77 (skipped) when a tool it needs is not installed.
set -u
gulpo=${1:?path to gulpo} shim=${2:?path to the slow fsync shim}
. "$(dirname "$0")/../lib.sh"
need xdotool
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}:verify_asan_link_order=0"
sandbox_home
start_xvfb
fail_log="$work/err"
syncs="$work/syncs"
sync_ms=3000
: >"$syncs"

GULPO_SLOW_FSYNC_MS=$sync_ms GULPO_SLOW_FSYNC_LOG="$syncs" LD_PRELOAD="$shim" \
  SDL_AUDIODRIVER=dummy GULPO_NO_MESSAGE_BOX=1 \
  "$gulpo" --record "$work/game.script" >"$work/out" 2>"$work/err" &
pid=$!
# Only a game not yet waited for: a number already reaped may be another
# program's by then.
on_exit '[ -n "$pid" ] && { kill "$pid"; wait "$pid"; }'
wid=$(gulpo_window "$pid") || fail "no window within a minute"

key() {
  focus_window "$wid"
  xdotool key "$1"
}
synced() { [ "$(wc -l <"$syncs")" -ge "$1" ]; }

key i
key 1
# Each M saves the settings: wait until that save has reached the disk
# (three seconds a sync) before the next, so every one of them is slow.
presses=4
for n in $(seq "$presses"); do
  before=$(wc -l <"$syncs")
  key m
  wait_for 300 synced $((before + 1)) || fail "M number $n wrote nothing to the disk in 30 s (did the shim load?)"
done
# Esc, then the game's end: sets rc to its exit status.
end_game() {
  key Escape
  wait_for 600 sh -c "! kill -0 $pid 2>/dev/null" || fail "the game did not end within a minute of Esc"
  rc=0
  wait "$pid" || rc=$?
  pid=""
}
end_game
[ "$rc" -eq 0 ] || fail "the game ended with status $rc"
[ -s "$work/game.script" ] || fail "no recording"

# The loop's stalls, as the recording wrote them down.
longest=$(awk '/^catchup / && $2 > m {m = $2} END {print m + 0}' "$work/game.script")
echo "$(wc -l <"$syncs") slow syncs of $sync_ms ms; the longest stall of the loop: $longest ms"
# A stall near a sync's length is the disk's; a shorter one is the machine's
# (on a busy one the loop may lose a second to other work).
[ "$longest" -lt $((sync_ms * 2 / 3)) ] || fail "the game stood still $longest ms for the disk (syncs of $sync_ms ms)"

# A file-size limit of 8 KiB: the trace's first 64 KB block meets it.
limit_kib=8
(ulimit -f "$limit_kib" && SDL_AUDIODRIVER=dummy GULPO_NO_MESSAGE_BOX=1 \
  exec "$gulpo" --trace "$work/t.json" >"$work/out" 2>"$work/err") &
pid=$!
wid=$(gulpo_window "$pid") || fail "no window within a minute"
key i
key 1
part_full() { [ "$(stat -c %s "$work/t.json.part" 2>/dev/null || echo 0)" -ge $((limit_kib * 1024)) ]; }
wait_for 600 part_full || fail "the trace did not reach the limit within a minute"
end_game
[ "$rc" -ne 153 ] || fail "the game was killed by the file-size signal"
grep -q 'File too large' "$work/err" || fail "the limit is not named ($(head -c 300 "$work/err"))"
[ -e "$work/t.json" ] && fail "a trace cut short was put in place"
[ "$(stat -c %s "$work/t.json.part")" -eq $((limit_kib * 1024)) ] || fail "the .part does not keep what was written"
ls "$work" | grep -q '\.tmp-' && fail "a temporary file was left: $(ls "$work")"
echo "the file-size limit: status $rc, \"$(head -n 1 "$work/err")\""
