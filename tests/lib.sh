# Shared by the test scripts: sourced, never run.
#
#   fail MESSAGE...      prints "FAIL: MESSAGE" (and, when set, what
#                        $fail_log holds), runs the cleanups and exits 1
#   flunk MESSAGE...     prints "FAIL: MESSAGE" and counts it in $failures,
#                        for scripts that go on to the next case
#   need COMMAND...      exits 77 (ctest's "skipped") naming the first
#                        command that is not installed
#   on_exit COMMAND      runs COMMAND (a string) when the script ends, last
#                        added first; every cleanup runs, whatever the status
#   make_work            sets $work to a fresh folder, removed at the end
#   sandbox_home         points HOME and the XDG folders into $work/home, so
#                        nothing a test runs can touch the real ones
#   start_xvfb [WxH]     starts an X server of this script's own (a screen of
#                        WxH, 800x700 unless given) and exports DISPLAY; the
#                        server picks a free display itself (-displayfd), so
#                        two tests at once never race for one
#   wait_for TENTHS CMD  runs CMD until it succeeds, up to TENTHS tries a
#                        tenth of a second apart; status 1 when it never did
#   find_window TENTHS SEARCH...
#                        prints the id of the first visible window that
#                        `xdotool search --onlyvisible SEARCH...` finds,
#                        trying as wait_for does; status 1 when none showed
#   focus_window WID     gives the window the keyboard's focus, waiting (a
#                        while at most) until the X server says it has it
#
# Waits are on what a program says (a line in a file, a window appearing),
# with a deadline; never a fixed sleep standing in for them. A deadline is
# a ceiling for a machine busy with other work, not a measure of speed: it
# counts tries, so a slow try makes it later rather than the wait shorter.

_lib_cleanups=()
on_exit() { _lib_cleanups=("$1" "${_lib_cleanups[@]}"); }
_lib_run_cleanups() {
  local cleanup
  for cleanup in "${_lib_cleanups[@]}"; do eval "$cleanup" 2>/dev/null; done
  _lib_cleanups=()
}
trap _lib_run_cleanups EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

fail_log=""
fail() {
  echo "FAIL: $*"
  _xvfb_state
  if [ -n "$fail_log" ] && [ -s "$fail_log" ]; then
    echo "--- $(basename "$fail_log"):"
    head -n 40 "$fail_log"
  fi
  exit 1
}

failures=0
flunk() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

need() {
  local cmd
  for cmd in "$@"; do
    command -v "$cmd" >/dev/null 2>&1 || { echo "SKIP: $cmd is not installed"; exit 77; }
  done
}

make_work() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/gulpo-test.XXXXXX") || { echo "FAIL: no temporary folder"; exit 1; }
  on_exit "rm -rf '$work'"
}

sandbox_home() {
  [ -n "${work:-}" ] || make_work
  export HOME="$work/home"
  export XDG_CONFIG_HOME="$HOME/config" XDG_DATA_HOME="$HOME/data"
  export XDG_CACHE_HOME="$HOME/cache" XDG_STATE_HOME="$HOME/state"
  mkdir -p "$HOME"
}

wait_for() {
  local tenths=$1
  shift
  for _ in $(seq "$tenths"); do
    "$@" && return 0
    sleep 0.1
  done
  "$@"
}

# Not `xdotool search --sync`: it gives up at once with a BadWindow error
# when a window it is looking at vanishes mid-search (another client's, or
# the game's own while it starts), and a window that vanished is "not yet".
find_window() {
  local tenths=$1 id
  shift
  for _ in $(seq "$tenths"); do
    id=$(xdotool search --onlyvisible "$@" 2>/dev/null | head -n 1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

focus_window() {
  timeout 20 xdotool windowfocus --sync "$1" 2>/dev/null || true
}

# The steps the window tests share. Each takes the game's pid from $pid and
# its window from $wid, as the tests name them.

# The window of the game with pid $1, waiting up to a minute; nothing once
# the game has ended.
gulpo_window() {
  local id
  for _ in $(seq 600); do
    kill -0 "$1" 2>/dev/null || return 1
    id=$(xdotool search --onlyvisible --pid "$1" --name '^Gulpo$' 2>/dev/null | head -n 1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

# Types the keys into the game's window.
keys() {
  focus_window "$wid"
  xdotool key --delay 60 "$@"
}

hold_key() {  # KEY SECONDS
  xdotool keydown "$1"
  sleep "$2"
  xdotool keyup "$1"
}

# Waits (up to a minute) for the game to end, and fails unless it ended
# with STATUS.
ends_with_status() {  # STATUS WHAT
  wait_for 600 eval '! kill -0 "$pid" 2>/dev/null'
  kill -0 "$pid" 2>/dev/null && fail "$2: gulpo did not end within a minute"
  wait "$pid"
  local rc=$?
  pid=
  [ "$rc" -eq "$1" ] || fail "$2: gulpo ended with status $rc, not $1"
}

# Whether the game's clock in the recording $1 has run $2 ms since the start.
clock_after_start() {
  [ -f "$1" ] && awk -v ms="$2" '/^key 1$/ {on = 1} on && /^(wait|catchup|hold) / {t += $2} END {exit !(t >= ms)}' "$1"
}

# Whether the X server with process id $1 is the one listening for display
# $2: the socket named for the display in /proc/net/unix must be one of the
# server's own open files. Another server that took the same number for a
# moment (one starting while an old one shuts down) must not be mistaken
# for ours.
_xvfb_owns_display() {
  local inodes inode
  inodes=$(awk -v path="/tmp/.X11-unix/X$2" '$8 == path || $8 == "@" path {print $7}' /proc/net/unix 2>/dev/null)
  [ -n "$inodes" ] || return 1
  for inode in $inodes; do
    ls -l "/proc/$1/fd" 2>/dev/null | grep -q "socket:\[$inode\]" || return 1
  done
}

_xvfb_pid=""
_xvfb_log=""
# What a failing test says about its X server: whether it still runs, and
# the end of what it printed.
_xvfb_state() {
  [ -n "$_xvfb_pid" ] || return 0
  if kill -0 "$_xvfb_pid" 2>/dev/null; then
    echo "(the test's X server, pid $_xvfb_pid on $DISPLAY, still runs)"
  else
    echo "(the test's X server, pid $_xvfb_pid on $DISPLAY, is gone)"
  fi
  [ -s "$_xvfb_log" ] && { echo "--- the X server's log:"; tail -n 15 "$_xvfb_log"; }
}

start_xvfb() {
  need Xvfb
  [ -n "${work:-}" ] || make_work
  local screen=${1:-800x700} fifo="$work/.xvfb-display" n="" xpid try
  _xvfb_log="$work/.xvfb.log"
  for try in 1 2 3; do
    rm -f "$fifo"
    mkfifo "$fifo" || fail "cannot make a pipe for Xvfb"
    # The server writes its display's number to fd 3 once it takes
    # connections; if it dies first, the pipe closes and read sees the end.
    # No auto-repeat (-r): on a busy machine a key xdotool presses can stay
    # down long enough for the server to repeat it (a second zoom step, a
    # second P). No reset (-noreset): the server would otherwise start over
    # each time its last client leaves, and a client of the test's that
    # connects just then (the window manager after the check below) could
    # find it gone.
    Xvfb -displayfd 3 -screen 0 "${screen}x24" -r -noreset -nolisten tcp \
      3>"$fifo" >>"$_xvfb_log" 2>&1 &
    xpid=$!
    on_exit "kill $xpid; wait $xpid"
    n=""
    read -r -t 30 n <"$fifo"
    rm -f "$fifo"
    [ -n "$n" ] || { fail_log="$_xvfb_log" fail "Xvfb did not start"; }
    if _xvfb_owns_display "$xpid" "$n"; then
      break
    fi
    echo "note: display :$n is not (or no longer) Xvfb $xpid's own; starting another" >&2
    kill "$xpid" 2>/dev/null
    wait "$xpid" 2>/dev/null
    n=""
  done
  [ -n "$n" ] || fail_log="$_xvfb_log" fail "no X server of the test's own after 3 tries"
  _xvfb_pid=$xpid
  export DISPLAY=":$n"
  # The number comes once the server takes connections; a client that
  # cannot reach it then says so here rather than in the test's first step.
  if command -v xdpyinfo >/dev/null 2>&1; then
    xdpyinfo >/dev/null 2>&1 || fail_log="$_xvfb_log" fail "the X server on $DISPLAY takes no connection"
  fi
  unset WAYLAND_DISPLAY XAUTHORITY
}
