#!/usr/bin/env bash
# The player's own keys in the real window.
#
#   window_keys.sh GULPO GULPO_SIM [SHOT] - under Xvfb with xdotool: K opens
#       the keys screen and A goes on left; the game told to end (SIGTERM)
#       with the screen open keeps it. Then again: A for left, a key in use is refused and Esc leaves
#       the rest; the window's settings then hold `bind.left = A`. A coin, a
#       start, then Left (no longer left's key: nothing) and A (now left)
#       steer; Esc quits. The recording holds the game's own LEFT, never the
#       key pressed; gulpo-sim's trace of it is the window's, and the window
#       replays it with the default keys to the same trace. SHOT, when given,
#       keeps a picture of the keys screen there.
#
# Exits 77 (skipped) when a tool it needs is not installed.
set -u

gulpo=${1:?path to gulpo}
sim=${2:?path to gulpo-sim}
shot=${3:-}
. "$(dirname "$0")/../../lib.sh"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
export SDL_AUDIODRIVER=dummy GULPO_NO_MESSAGE_BOX=1
sandbox_home
fail_log="$work/err"
pid=
on_exit '[ -n "$pid" ] && { kill "$pid"; wait "$pid"; }'
settings="$XDG_CONFIG_HOME/gulpo/settings.ini"

need xdotool
start_xvfb

# The window closes with the screen still open: the key chosen is kept.
"$gulpo" >"$work/out" 2>"$work/err" &
pid=$!
wid=$(gulpo_window "$pid")
[ -n "$wid" ] || fail "no window within a minute"
keys k a
# A key is kept within a second of its choice, the screen still open; the
# game told to end then keeps it too.
wait_for 300 grep -q '^bind.left = A$' "$settings" 2>/dev/null || fail "the key chosen is not kept while the screen is open"
kill -TERM "$pid"
ends_with_status 0 "the game ended with the keys screen open"
grep -q '^bind.left = A$' "$settings" || fail "the key chosen on a screen left open is lost: $(cat "$settings" 2>/dev/null)"
echo "ok: a window closed on the keys screen keeps the keys chosen"

rec="$work/game.script" trace="$work/game.trace"
"$gulpo" --record "$rec" --trace "$trace" >"$work/out" 2>"$work/err" &
pid=$!
wid=$(gulpo_window "$pid")
[ -n "$wid" ] || fail "no window within a minute"

# K, then A for left; Up's own key for up; I for right is coin's: refused,
# and Esc leaves right as it was; Esc for every other action; Enter closes.
keys k a Up i
if [ -n "$shot" ] && command -v import >/dev/null 2>&1; then
  sleep 0.5  # for the picture only: nothing is checked against it
  import -window "$wid" "$shot" 2>/dev/null || echo "note: no picture of the keys screen"
fi
keys Escape Escape Escape Escape Escape Escape Escape Escape Escape Escape Escape Escape Escape Escape Return
wait_for 300 grep -q '^bind.left = A$' "$settings" 2>/dev/null ||
  fail "the settings do not hold left on A: $(cat "$settings" 2>/dev/null)"
grep -q '^bind\.' <(grep -v '^bind.left = ' "$settings") && fail "more than left was bound: $(grep '^bind' "$settings")"
echo "ok: the keys screen put left on A and refused coin's key for right"

keys i 1
wait_for 600 grep -q '^key 1$' "$rec.part" || fail "the start is not in the recording after a minute"
wait_for 600 clock_after_start "$rec.part" 5000 || fail "the intro did not end within a minute"
hold_key Left 0.3
hold_key Up 0.3
hold_key a 0.4
wait_for 300 grep -q '^press LEFT$' "$rec.part" || fail "A did not steer left"
keys Escape
ends_with_status 0 "the game with left on A"
grep -c '^press LEFT$' "$rec" | grep -qx 1 || fail "left was pressed other than by A: $(grep -c '^press LEFT$' "$rec")"
grep -q '^key A$' "$rec" && fail "the recording holds the key pressed, not the game's"
"$sim" "$rec" >"$work/sim.trace" || fail "gulpo-sim did not run the recording"
cmp "$work/sim.trace" "$trace" || fail "gulpo-sim's trace of the recording differs from the window's"
echo "ok: the recording holds the game's LEFT once, and gulpo-sim traces it as the window did"

# The default keys again: the recording plays to the same trace.
rm "$settings"
"$gulpo" --replay "$rec" --replay-speed 8 --trace "$work/replay.trace" >"$work/out" 2>"$work/err" &
pid=$!
wid=$(gulpo_window "$pid")
[ -n "$wid" ] || fail "no replay window within a minute"
wait_for 1200 test -f "$work/replay.trace" || fail "the replay did not end within two minutes"
keys Escape
ends_with_status 0 "the replay"
cmp "$work/replay.trace" "$trace" || fail "the replay with the default keys traces otherwise"
echo "PASS: rebinding left to A changes neither the recording nor its trace"
