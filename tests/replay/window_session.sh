#!/usr/bin/env bash
# A session played by hand in the real window, recorded and traced, then
# checked headless and replayed in the window.
#
#   window_session.sh session GULPO GULPO_SIM - under Xvfb with xdotool: a saved
#       hi score, the original graphics at turbo speed asked on the command
#       line, a coin, a start, some steering, the focus lost to another window
#       (a pause) and P, a stall (the game stopped for 600 ms) and a life
#       lost, then Esc. gulpo-sim's trace of the recording
#       must equal the session's --trace, and --replay (8 times as fast) with
#       --trace must write it again under other saved settings, which it
#       leaves alone; at its end the window stays on the attract screen.
#   window_session.sh paced GULPO GULPO_SIM - under Xvfb: saved settings ask
#       for the calm picture and half pace; C pressed twice, a game played,
#       steered and quit.
#       The game's clock ran at half the real one (its first 3 s of play took
#       at least 5 real seconds), the recording claims "# pace: 50", holds to
#       it, and gulpo-sim's trace of it is the session's --trace, byte for byte.
#   window_session.sh cli GULPO - the command line: bad recordings, a
#       recording that would replace a file, bad replay speeds. No display.
#
# Exits 77 (skipped) when a tool it needs is not installed.
set -u

mode=${1:?mode}
gulpo=${2:?path to gulpo}
sim=${3:-}
. "$(dirname "$0")/../lib.sh"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
export SDL_AUDIODRIVER=dummy GULPO_NO_MESSAGE_BOX=1
# The kept hi score and settings live in a home folder of this run's own.
sandbox_home
fail_log="$work/err"
pid=
on_exit '[ -n "$pid" ] && { kill -CONT "$pid"; kill "$pid"; wait "$pid"; }'
settings="$XDG_CONFIG_HOME/gulpo/settings.ini"
hiscore="$XDG_DATA_HOME/gulpo/hiscore"
mkdir -p "$(dirname "$settings")" "$(dirname "$hiscore")"

# Waits up to $2 tenths of a second for the file $1 to hold $4 (1 unless
# given) lines that match $3.
wait_for_text() {
  for _ in $(seq "$2"); do
    [ "$(grep -c -- "$3" "$1" 2>/dev/null)" -ge "${4:-1}" ] && return 0
    sleep 0.1
  done
  return 1
}

session() {
  need xdotool xmessage
  start_xvfb
  [ -x "$sim" ] || fail "gulpo-sim is not built"
  local rec="$work/game.script" trace="$work/game.trace"
  echo 23456 >"$hiscore"
  printf 'graphics = enhanced\nspeed = expert\n' >"$settings"

  "$gulpo" --record "$rec" --trace "$trace" --graphics original --speed turbo >"$work/out" 2>"$work/err" &
  pid=$!
  wid=$(gulpo_window "$pid")
  [ -n "$wid" ] || fail "no window within a minute"
  keys i 1
  wait_for_text "$rec.part" 600 '^key 1$' || fail "the start is not in the recording after a minute"
  # The intro: about 4.6 s of the game's clock after the start.
  wait_for 600 clock_after_start "$rec.part" 5000 || fail "the intro did not end within a minute"
  hold_key Left 0.4
  hold_key Up 0.3
  # Another window takes the focus: the game pauses as P would pause it.
  xmessage -geometry +0+0 "elsewhere" &
  local other=$!
  local owid
  owid=$(find_window 600 --class Xmessage)
  [ -n "$owid" ] || fail "no other window to take the focus"
  focus_window "$owid"
  wait_for_text "$rec.part" 300 '^key P$' || fail "losing the focus did not pause the game as key P"
  kill "$other"
  keys p
  wait_for_text "$rec.part" 300 '^key P$' 2 || fail "P did not resume the game"
  # A stall longer than the slowest timer's interval: whatever the game is
  # doing (playing, or the intro after a catch), ticks fall behind and the
  # clock catches up.
  for _ in 1 2 3 4 5; do
    kill -STOP "$pid"
    sleep 0.6
    kill -CONT "$pid"
    wait_for_text "$rec.part" 50 '^catchup ' && break
  done
  grep -q '^catchup ' "$rec.part" || fail "no catch-up in the recording after five stalls"
  hold_key Right 0.3
  # Left alone, Gulpo is caught: the catch's sound holds the game.
  wait_for_text "$rec.part" 600 '^hold ' || fail "no life lost within a minute"
  sleep 1
  keys Escape
  ends_with_status 0 "the recorded session"

  [ -f "$rec" ] && [ ! -e "$rec.part" ] || fail "the recording is not in place whole"
  [ -f "$trace" ] && [ ! -e "$trace.part" ] || fail "the trace is not in place whole"
  grep -q '^# graphics: original$' "$rec" || fail "the header does not name the graphics set"
  grep -q '^# speed: turbo$' "$rec" || fail "the header does not name the speed"
  [ "$(grep -v '^#' "$rec" | head -n 3 | tr '\n' ' ')" = "hiscore 23456 key E key S " ] ||
    fail "the recording does not begin with the saved hi score and the settings asked for"
  [ "$(grep -v '^#' "$rec" | tail -n 1)" = dump ] || fail "the recording does not end with dump"
  tail -n 1 "$rec" | grep -q '^# result: ' || fail "the recording does not end with its result"
  grep -q '"ev":"tick".*"snd":\[[^]]*"killed"' "$trace" || fail "the trace shows no life lost"
  [ "$(grep -c '"ev":"pause"' "$trace")" = 2 ] || fail "the trace does not show the pause and the resume"
  echo "recorded: $(grep -c '' "$rec") lines, $(grep -c '^catchup' "$rec") catch-ups," \
       "$(grep -c '^hold' "$rec") hold(s), $(grep -c '"ev":"tick"' "$trace") game ticks"

  "$sim" "$rec" >"$work/sim.trace" || fail "gulpo-sim did not run the recording"
  cmp "$work/sim.trace" "$trace" || fail "gulpo-sim's trace of the recording differs from the session's"
  echo "ok: gulpo-sim's trace of the recording is the session's, byte for byte"

  # The game is kept without asking, stamped, and holds to its stamp.
  local last="$XDG_DATA_HOME/gulpo/replays/last.script"
  [ -f "$last" ] || fail "the last game is not kept in $last"
  cmp -s "$last" "$rec" || fail "the kept last game is not the recording"
  ls "$XDG_DATA_HOME/gulpo/replays" | grep -q '^best-' && fail "a game below the saved hi score was kept among the best"
  "$sim" --verify "$last" >"$work/verdict" 2>"$work/verdict.err" || fail "the kept game does not hold: $(cat "$work/verdict.err")"
  grep -Eq '^player 1 scored [0-9,]+ at level [0-9]+ in [0-9,]+ ticks$' "$work/verdict" ||
    fail "the verdict is not one line of what it holds: $(cat "$work/verdict")"
  echo "ok: the last game is kept and holds: $(head -n 1 "$work/verdict")"
  # The --record file holds too (the current format, under these rules), and lists its game.
  head -n 1 "$rec" | grep -q '^# gulpo-recording: 3$' || fail "the recording is not in the current format"
  grep -q '^# rules: [0-9]*$' "$rec" || fail "the recording names no rules"
  "$sim" --verify "$rec" >"$work/verdict.rec" 2>"$work/verdict.err" || fail "the recording does not hold: $(cat "$work/verdict.err")"
  grep -Eq '^game 1: player 1 scored [0-9,]+ at level [0-9]+, turbo speed, original graphics, ticks 0 to [0-9,]+, (game over|cut off)$' \
    "$work/verdict.rec" || fail "the verdict does not list the game: $(cat "$work/verdict.rec")"
  echo "ok: the --record file holds: $(sed -n 2p "$work/verdict.rec")"
  # One input line changed: caught at the first trace line it changes.
  local line
  line=$(grep -n '^press ' "$last" | sed -n 2p | cut -d: -f1)
  [ -n "$line" ] || fail "the recording has no second press"
  local arrow
  arrow=$(sed -n "${line}p" "$last" | cut -d' ' -f2)
  local other=LEFT
  [ "$arrow" = LEFT ] && other=RIGHT
  sed "${line}s/.*/press $other/" "$last" >"$work/tampered.script"
  "$sim" "$work/tampered.script" >"$work/tampered.trace"
  local differs
  differs=$(cmp "$work/tampered.trace" "$trace" | sed -n 's/.*, line \([0-9]*\)$/\1/p')
  if [ -z "$differs" ]; then
    sed "${line}s/.*/key I/" "$last" >"$work/tampered.script"  # the arrow changed nothing: a coin does
    "$sim" "$work/tampered.script" >"$work/tampered.trace"
    differs=$(cmp "$work/tampered.trace" "$trace" | sed -n 's/.*, line \([0-9]*\)$/\1/p')
  fi
  [ -n "$differs" ] || fail "the changed line changed nothing"
  "$sim" --verify "$work/tampered.script" >"$work/verdict" 2>"$work/verdict.err" && fail "a changed line still holds"
  grep -q "(trace line $(echo "$differs" | sed ':a;s/\B[0-9]\{3\}\>/,&/;ta'))" "$work/verdict.err" ||
    fail "not caught at trace line $differs: $(cat "$work/verdict.err")"
  echo "ok: a changed line $line is caught where the trace first differs: $(cat "$work/verdict.err")"

  # Other saved settings: the recording's own win, and the replay keeps none.
  printf 'graphics = enhanced\nspeed = normal\n' >"$settings"
  echo 99999 >"$hiscore"
  cp "$settings" "$work/settings.before"
  # The kept last game is the recording (checked above): watched by its name.
  "$gulpo" --replay last --replay-speed 8 --trace "$work/replay.trace" >"$work/out" 2>"$work/err" &
  pid=$!
  wid=$(gulpo_window "$pid")
  [ -n "$wid" ] || fail "no replay window within a minute"
  keys i 1 Left  # the player's keys do nothing
  keys Up Down p Right Right Right p j  # the watcher's move the replay, never its game
  wait_for 1200 test -f "$work/replay.trace" || fail "the replay did not end within two minutes"
  sleep 0.5
  kill -0 "$pid" 2>/dev/null || fail "the window closed at the end of the replay"
  cmp "$work/replay.trace" "$trace" || fail "the replay's trace differs from the session's"
  [ "$(tail -n 1 "$work/replay.trace")" = "$(tail -n 1 "$trace")" ] || fail "the replay ends in another state"
  echo "ok: the replay wrote the session's trace and ends in its state; the window stays"
  keys Escape
  ends_with_status 0 "the replay"
  cmp -s "$settings" "$work/settings.before" || fail "the replay changed the saved settings"
  [ "$(cat "$hiscore")" = 99999 ] || fail "the replay changed the saved hi score"
  echo "ok: the replay left the saved settings and hi score alone"
  echo "PASS: a session played by hand replays exactly, headless and in the window"
}

# run NAME STATUS ARGS... : gulpo without a display; keeps out and err.
run() {
  local name=$1 want=$2
  shift 2
  env -u DISPLAY -u WAYLAND_DISPLAY timeout 120 "$gulpo" "$@" >"$work/$name.out" 2>"$work/$name.err"
  local got=$?
  [ "$got" -eq "$want" ] || fail "$name: status $got, not $want: $(head -c 300 "$work/$name.err")"
  grep -q "cannot open a window" "$work/$name.err" && fail "$name: it tried to open a window"
  [ -s "$work/$name.out" ] && [ "$want" -ne 0 ] && fail "$name: wrote to standard output"
  return 0
}

cli() {
  printf '# Gulpo\nkey I\nkey 1\nwait 4600\npress LEFT\nwait 200\ncatchup 320\nhold 1490\nwait 3000\ndump\n' >"$work/good.script"
  head -c 33 "$work/good.script" >"$work/cut.script"  # ends inside "press LEFT"
  tail -c 5 "$work/cut.script" | grep -q 'pre' || fail "the cut recording does not end mid-line"
  sed '5s/.*/wiat 200/' "$work/good.script" >"$work/garbage.script"
  for case in "cut:line 5" "garbage:line 5" "missing:missing.script\": No such file"; do
    name=${case%%:*} says=${case#*:}
    run "$name" 2 --replay "$work/$name.script"
    grep -q "^gulpo: .*$says" "$work/$name.err" || fail "$name: the message does not say \"$says\": $(cat "$work/$name.err")"
    [ "$(grep -c '' "$work/$name.err")" = 1 ] || fail "$name: not one line"
    echo "ok: $name: status 2, $(cat "$work/$name.err")"
  done
  # The simulator's message, word for word, apart from the program's name.
  if [ -n "$sim" ]; then
    sim_err=$("$sim" "$work/garbage.script" 2>&1 >/dev/null)
    [ "${sim_err#gulpo-sim: }" = "$(sed 's/^gulpo: //' "$work/garbage.err")" ] || fail "not gulpo-sim's message: $sim_err"
  fi

  echo "keep me" >"$work/taken.script"
  run taken 2 --record "$work/taken.script"
  grep -q "already there" "$work/taken.err" || fail "taken: $(cat "$work/taken.err")"
  [ "$(cat "$work/taken.script")" = "keep me" ] || fail "taken: the file was touched"
  [ -e "$work/taken.script.part" ] && fail "taken: a .part was left"
  echo "ok: an existing file is not replaced: $(cat "$work/taken.err")"

  # What stands at a file or its .part decides; nothing waits, nothing is lost.
  echo "old trace" >"$work/old.trace"
  run tracetaken 2 --trace "$work/old.trace"
  grep -q "already there; give --force" "$work/tracetaken.err" || fail "tracetaken: $(cat "$work/tracetaken.err")"
  [ "$(cat "$work/old.trace")" = "old trace" ] || fail "tracetaken: the trace was touched"
  mkfifo "$work/fifo.trace.part"
  run fifopart 2 --trace "$work/fifo.trace"
  grep -q "fifo.trace.part is already there" "$work/fifopart.err" || fail "fifopart: $(cat "$work/fifopart.err")"
  echo "mine" >"$work/victim"
  ln -s "$work/victim" "$work/linked.trace.part"
  # With and without --force: a link at the .part is never followed, and
  # there is no file to replace, so --force must change nothing.
  for force in "" --force; do
    run "linkpart$force" 2 --trace "$work/linked.trace" $force
    [ "$(cat "$work/victim")" = mine ] || fail "linkpart$force: the link's target was written"
  done
  cp "$work/good.script" "$work/mine.script"
  run alias 2 --replay "$work/mine.script" --trace "$work/./mine.script"
  grep -q "the same file" "$work/alias.err" || fail "alias: $(cat "$work/alias.err")"
  cmp -s "$work/good.script" "$work/mine.script" || fail "alias: the script was written over"
  echo "ok: a trace over a file, a pipe or link at its .part, and the script as the trace are refused"

  for speed in 0 9 x 1.5; do
    run "speed$speed" 2 --replay "$work/good.script" --replay-speed "$speed"
    grep -q -- "--replay-speed" "$work/speed$speed.err" || fail "speed $speed: the option is not named"
  done
  run nobest 2 --replay best
  grep -q "^gulpo: no best game is kept yet" "$work/nobest.err" || fail "nobest: $(cat "$work/nobest.err")"
  run alone 2 --replay-speed 4
  run both 2 --record "$work/new.script" --replay "$work/good.script"
  [ -e "$work/new.script" ] || [ -e "$work/new.script.part" ] && fail "both: a recording was started"
  run help 0 --help
  grep -q -- "--replay-speed" "$work/help.out" || fail "help: --replay-speed is not described"
  echo "PASS: bad recordings and options end with status 2 and a message, no window"
}

paced() {
  need xdotool
  start_xvfb
  [ -x "$sim" ] || fail "gulpo-sim is not built"
  local rec="$work/paced.script" trace="$work/paced.trace"
  printf 'calm = yes\npace = 50\n' >"$settings"
  "$gulpo" --record "$rec" --trace "$trace" >"$work/out" 2>"$work/err" &
  pid=$!
  wid=$(gulpo_window "$pid")
  [ -n "$wid" ] || fail "no window within a minute"
  # The calm picture off and on again: the window's own key, never the game's.
  # The real clock is read before the start is pressed: the recording is
  # saved once a second (later on a busy machine), so its first sight of
  # the start can come after the game's clock has moved on.
  local began ended
  began=$(date +%s%N)
  keys c c i 1
  wait_for_text "$rec.part" 600 '^key 1$' || fail "the start is not in the recording after a minute"
  grep -q '^key C$' "$rec.part" && fail "the calm picture's key reached the game"
  wait_for 1200 clock_after_start "$rec.part" 3000 || fail "3 s of the game's clock did not pass in two minutes"
  ended=$(date +%s%N)
  # A busy machine only makes it later: the bound is from below alone.
  local took=$(( (ended - began) / 1000000 ))
  [ "$took" -ge 5000 ] || fail "3 s of the game's clock took $took ms of the real one at half pace"
  echo "ok: 3 s of the game's clock took $took ms at half pace"
  # Past the intro (4.6 s of the game's clock), some steering.
  wait_for 1200 clock_after_start "$rec.part" 5500 || fail "the intro did not end within two minutes"
  hold_key Left 0.4
  hold_key Up 0.3
  keys Escape
  ends_with_status 0 "the paced session"
  grep -q '^# pace: 50$' "$rec" || fail "the recording does not claim its pace"
  "$sim" "$rec" >"$work/sim.trace" || fail "gulpo-sim did not run the recording"
  cmp "$work/sim.trace" "$trace" || fail "gulpo-sim's trace of the paced, calm session differs from the session's"
  echo "ok: gulpo-sim's trace of the paced, calm recording is the session's, byte for byte"
  "$sim" --verify "$rec" >"$work/verdict" 2>"$work/verdict.err" || fail "the paced recording does not hold: $(cat "$work/verdict.err")"
  head -n 1 "$work/verdict" | grep -q ', played at 50% pace$' || fail "the verdict does not name the pace: $(cat "$work/verdict")"
  echo "ok: the paced recording holds: $(head -n 1 "$work/verdict")"
  # C twice is calm again: what the file says is what it said (the game may
  # have written it meanwhile, with the picture full for a moment).
  grep -q '^calm = yes$' "$settings" && grep -q '^pace = 50$' "$settings" ||
    fail "the settings do not hold the calm picture at half pace: $(cat "$settings")"
  echo "PASS: at half pace with the calm picture the game is the same game"
}

case "$mode" in
session) session "$@" ;;
paced) paced ;;
cli) cli ;;
*) fail "unknown mode $mode" ;;
esac
