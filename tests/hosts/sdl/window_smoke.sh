#!/usr/bin/env bash
# The real game in a real (virtual) X display.
#
#   window_smoke.sh window  GULPO  - the window opens borderless at 455 x 553,
#                                    Esc ends the game with status 0
#   window_smoke.sh nodisplay GULPO - no display, then a display nobody serves:
#                                    status 1 and one line, "cannot open a
#                                    window", naming the display it tried
#   window_smoke.sh badfile GULPO  - a copy of the game's folder without
#                                    level1.bmp, then with a broken one: status 1,
#                                    naming the file, and no message box blocks
#   window_smoke.sh zoom GULPO     - on a 2560 x 1700 screen the window opens at
#                                    2x, centred; Ctrl+- and Ctrl++ (=, keypad +)
#                                    step between 1x and 3x, keeping it centred
#   window_smoke.sh fullscreen GULPO - under a window manager, F11 and Alt+Enter
#                                    fill the screen and come back to the scale
#                                    the window had (Ctrl++ in between changes
#                                    nothing); the picture fills the screen's
#                                    height, or leaves black bars with
#                                    "scaling = integer"
#   window_smoke.sh barefullscreen GULPO - no window manager: F11 still fills
#                                    the screen with the picture (not a black
#                                    window) and comes back to the scale it had
#   window_smoke.sh drag GULPO     - under a window manager, dragging the window
#                                    with the mouse moves it; keys still work; a
#                                    zoom keeps the centre it was dragged to; a
#                                    drag far past the edge leaves it in reach
#   window_smoke.sh remember GULPO - the scale and the speed the player chose
#                                    come back in the next run; command-line
#                                    options win for their run and are not saved
#   window_smoke.sh waiting GULPO  - a copy of the game whose "killed" sound
#                                    lasts 20 s: a game left alone is caught
#                                    about 7.5 s in and stands still while that
#                                    sound plays (4 s at most); Esc, then
#                                    SIGTERM, end it with status 0 (the hold is
#                                    over by then: the recording writes its
#                                    line when it ends)
#   window_smoke.sh destroyed GULPO - the window destroyed from outside
#                                    (xdotool windowclose): the game ends as if
#                                    closed, with status 0 and no X error
#   window_smoke.sh errorbox GULPO - a copy of the game without level1.bmp,
#                                    message boxes allowed: the error box shows,
#                                    Enter closes it and the game ends with 1;
#                                    killing the game takes its box with it, and
#                                    no process of it is left
#   window_smoke.sh badicon GULPO  - a copy of the game whose icon.bmp is 60
#                                    bytes claiming 4096 x 4096 pixels: the
#                                    window opens without an icon after one
#                                    warning naming the file, Esc ends it with 0
#
# Exits 77 (skipped) when a tool it needs is not installed.
set -u

mode=${1:?mode}
gulpo=${2:?path to the gulpo executable}
bindir=$(dirname "$gulpo")
. "$(dirname "$0")/../../lib.sh"
# In a sanitizer build the X and GL libraries' own leaks would fail the run.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
# The game keeps its settings and hi score under the home folder: each run
# gets one of its own, never the real one.
sandbox_home
fail_log="$work/err"
settings="$XDG_CONFIG_HOME/gulpo/settings.ini"

[ -x "$gulpo" ] || fail "$gulpo is not built"

# The game's files: beside it in a build folder, under ../share installed.
have_assets() { [ -f "$bindir/level1.bmp" ] || [ -n "$(find "$bindir/../share" -name level1.bmp 2>/dev/null)" ]; }

# A copy of the game's folder in $work/bin, which the game then runs from.
copy_game() {
  [ -f "$bindir/level1.bmp" ] || fail "the assets are not in $bindir (build the gulpo-assets target)"
  mkdir -p "$work/bin"
  cp "$gulpo" "$work/bin/gulpo"
  find "$bindir" -maxdepth 1 -type f \( -iname '*.bmp' -o -iname '*.wav' \) -exec cp {} "$work/bin/" \;
  gulpo="$work/bin/gulpo" bindir="$work/bin"
}

# The id of a window at the top of the screen's tree named exactly $1.
top_window() {
  xwininfo -root -children 2>/dev/null | awk -v name="\"$1\":" '$2 == name {print $1; exit}'
}

# Waits up to `limit` tenths of a second for the game to end; fails unless
# it ended with status 0.
expect_end() {
  local limit=$1 what=$2 rc=0
  for _ in $(seq "$limit"); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && stop_and_fail "$what: gulpo still runs $((limit / 10)) s later"
  wait "$pid" || rc=$?
  [ "$rc" -eq 0 ] || fail "$what: gulpo ended with status $rc, not 0"
}

# Starts the game (with ARGS) and waits for its window: sets pid and wid.
start_game() {
  have_assets || fail "the assets are not beside $gulpo nor under its ../share (build the assets target)"
  SDL_AUDIODRIVER=dummy GULPO_NO_MESSAGE_BOX=1 "$gulpo" "$@" >"$work/out" 2>"$work/err" &
  pid=$!
  wid=$(find_window 600 --pid "$pid" --name '^Gulpo$')
  if [ -z "$wid" ]; then
    local state="gone"
    kill -0 "$pid" 2>/dev/null && state="still running"
    kill "$pid" 2>/dev/null
    fail "no visible window named Gulpo within a minute (gulpo $state on $DISPLAY)"
  fi
}

stop_and_fail() {
  kill "$pid" 2>/dev/null
  fail "$@"
}

# "X Y W H" of the window on the screen.
geometry() {
  xwininfo -id "$wid" | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4}
                             /^ *Width:/ {w=$2} /^ *Height:/ {h=$2} END {print x, y, w, h}'
}

# Waits up to 30 s for the window to stand at "X Y W H" (the window manager
# and SDL take a moment); fails naming what it saw.
expect_geometry() {
  local want="$1" what="$2" got
  for _ in $(seq 300); do
    got=$(geometry)
    [ "$got" = "$want" ] && { echo "ok: $what: $got"; return; }
    sleep 0.1
  done
  stop_and_fail "$what: the window is at $got (x y w h), not $want"
}

# The window must show the picture gulpo-sim makes of the attract screen:
# at its whole scale, centred, black around it (window_picture checks).
expect_picture() {
  local checker=$bindir/window_picture out
  if [ ! -x "$checker" ]; then
    echo "skip: $1: no picture check ($checker is not built)"
    return
  fi
  if [ ! -f "$work/first.bmp" ]; then
    printf 'shot %s\n' "$work/first.bmp" | "$bindir/gulpo-sim" - >/dev/null ||
      stop_and_fail "gulpo-sim made no picture of the attract screen"
  fi
  for _ in $(seq 300); do
    out=$("$checker" "$wid" "$work/first.bmp" 2>&1) && { echo "ok: $1: $(head -n 1 <<<"$out")"; return; }
    sleep 0.1
  done
  stop_and_fail "$1: the window does not show the attract screen: $out"
}

press() {
  focus_window "$wid"
  xdotool key --delay 20 "$@"
}

# Esc must still end the game, with status 0.
quit_with_esc() {
  kill -0 "$pid" 2>/dev/null || fail "gulpo ended by itself"
  press Escape
  wait_for 300 eval '! kill -0 "$pid" 2>/dev/null'
  kill -0 "$pid" 2>/dev/null && stop_and_fail "gulpo did not end within 30 s of Esc"
  wait "$pid"
  local rc=$?
  [ "$rc" -eq 0 ] || fail "gulpo ended with status $rc after Esc, not 0"
}

# "lit" when the screen's top 19 rows show anything, "dark" when all black.
top_rows_lit() {
  import -window root -crop 2560x19+0+0 "$work/top.png" 2>/dev/null || { echo "no screenshot"; return; }
  local max
  max=$(convert "$work/top.png" -format '%[fx:maxima]' info: 2>/dev/null)
  [ "$max" = 0 ] && echo dark || echo lit
}

# A window manager for what only one can do: fullscreen and moving windows.
start_window_manager() {
  need openbox
  need xprop
  openbox --sm-disable >"$work/wm" 2>&1 &
  wait_for 300 eval 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' ||
    fail "openbox did not start: $(cat "$work/wm")"
}

case "$mode" in
window)
  start_xvfb
  need xdotool
  need xwininfo
  start_game
  read -r _ _ width height <<<"$(geometry)"
  echo "window $wid: ${width} x ${height}"
  if [ "$width" != 455 ] || [ "$height" != 553 ]; then
    stop_and_fail "the window is ${width} x ${height}, not 455 x 553"
  fi
  if command -v xprop >/dev/null 2>&1; then
    # Borderless: the Motif hints ask for no decorations.
    # (SDL sets them only where a window manager made the atom; a bare
    # X server has none and draws no border anyway.)
    hints=$(xprop -id "$wid" _MOTIF_WM_HINTS 2>/dev/null)
    echo "$hints"
    if ! grep -q "no such atom" <<<"$hints" && ! grep -Eq '= 0x[0-9a-f]+, 0x[0-9a-f]+, 0x0,' <<<"$hints"; then
      stop_and_fail "the window asks for decorations: $hints"
    fi
  fi
  expect_picture "1x"
  quit_with_esc
  echo "PASS: window 455 x 553 showing the attract screen, Esc ends the game with status 0"
  ;;

zoom)
  # 1700 high: two thirds hold 2x (1106), the whole height 3x (1659).
  start_xvfb 2560x1700
  need xdotool
  need xwininfo
  start_game
  expect_geometry "825 297 910 1106" "opens at 2x, centred"
  expect_picture "2x"
  press ctrl+minus
  expect_geometry "1052 573 455 553" "Ctrl+- goes to 1x"
  expect_picture "1x"
  # A step that changes nothing shows in the one after it: the game takes
  # its keys in order, so Ctrl+- at 1x then Ctrl++ must come to 2x, not 1x
  # or 3x, whenever the game gets round to them.
  press ctrl+minus ctrl+plus
  expect_geometry "825 297 910 1106" "Ctrl+- at 1x stays, then Ctrl++ goes to 2x"
  press ctrl+equal
  expect_geometry "597 20 1365 1659" "Ctrl+= goes to 3x"
  expect_picture "3x"
  press ctrl+KP_Add ctrl+KP_Subtract
  expect_geometry "825 297 910 1106" "Ctrl+keypad + at the largest that fits stays, then Ctrl+keypad - goes to 2x"
  quit_with_esc
  echo "PASS: the window opens at 2x and steps between 1x and 3x, centred"
  ;;

fullscreen)
  start_xvfb 2560x1700
  need xdotool
  need xwininfo
  start_window_manager
  start_game
  expect_geometry "825 297 910 1106" "opens at 2x, centred"
  press ctrl+minus
  expect_geometry "1052 573 455 553" "Ctrl+- goes to 1x"
  press F11
  expect_geometry "0 0 2560 1700" "F11 fills the screen"
  # Fullscreen already shows the largest scale: Ctrl++ changes nothing, so
  # F11 after it comes back at 1x.
  press ctrl+plus F11
  expect_geometry "1052 573 455 553" "F11 again comes back at 1x"
  expect_picture "back at 1x"
  press alt+Return
  expect_geometry "0 0 2560 1700" "Alt+Enter fills the screen"
  press alt+Return
  expect_geometry "1052 573 455 553" "Alt+Enter again comes back at 1x"
  # Fullscreen fills the height: 1700 rows hold 3x (1659) with bars of 20,
  # so the top rows show the picture only when it is smoothed down from 4x.
  need import
  press F11
  expect_geometry "0 0 2560 1700" "F11 fills the screen"
  wait_for 300 eval '[ "$(top_rows_lit)" = lit ]' || stop_and_fail "fullscreen leaves black bars above the picture"
  echo "ok: the picture fills the screen's height"
  quit_with_esc
  # The player who wants whole steps only gets them, with black bars.
  mkdir -p "$(dirname "$settings")"
  printf 'scaling = integer\n' >"$settings"
  start_game --fullscreen
  expect_geometry "0 0 2560 1700" "--fullscreen starts fullscreen"
  # Only once the picture is up does a dark top say anything.
  expect_picture "fullscreen at whole steps"
  [ "$(top_rows_lit)" = dark ] || stop_and_fail "with scaling = integer the picture is not at a whole step"
  echo "ok: scaling = integer keeps whole steps, with black bars"
  quit_with_esc
  # An option is for its run: a plain start after it is not fullscreen.
  grep -qiE '^ *fullscreen *= *(yes|true|on|1)' "$settings" && stop_and_fail "--fullscreen was saved: $(cat "$settings")"
  echo "ok: --fullscreen is not saved"
  echo "PASS: F11 and Alt+Enter switch fullscreen and back to the scale the window had; fullscreen fills the height"
  ;;

barefullscreen)
  # Nobody answers the fullscreen request here: the game covers the screen
  # itself, and the picture must be on it.
  start_xvfb 2560x1700
  need xdotool
  need xwininfo
  need import
  start_game
  expect_geometry "825 297 910 1106" "opens at 2x, centred"
  press F11
  expect_geometry "0 0 2560 1700" "F11 fills the screen without a window manager"
  # Smoothed to the screen's height, the picture reaches its top rows.
  wait_for 300 eval '[ "$(top_rows_lit)" = lit ]' || stop_and_fail "fullscreen without a window manager shows no picture at the top"
  echo "ok: the picture fills the screen's height"
  press ctrl+plus F11
  expect_geometry "825 297 910 1106" "F11 again comes back at 2x"
  expect_picture "back at 2x"
  quit_with_esc
  echo "PASS: without a window manager F11 fills the screen with the picture and comes back"
  ;;

drag)
  # 1200 high: the window opens at 1x, and 2x fits.
  start_xvfb 1920x1200
  need xdotool
  need xwininfo
  start_window_manager
  start_game
  expect_geometry "732 323 455 553" "opens at 1x, centred"
  xdotool mousemove 960 600 mousedown 1
  for step in 1 2 3 4 5; do
    xdotool mousemove $((960 + 40 * step)) $((600 + 20 * step))
    sleep 0.05
  done
  xdotool mouseup 1
  expect_geometry "932 423 455 553" "dragged 200 right and 100 down"
  # A zoom grows it about the centre the player dragged it to, (1159.5,
  # 699.5), as far as the screen lets it; shrinking brings it back there.
  press ctrl+plus
  expect_geometry "704 94 910 1106" "Ctrl++ grows it about its new centre, within the screen"
  press ctrl+minus
  expect_geometry "932 423 455 553" "Ctrl+- shrinks it back where it was"
  # Grabbed by its top left corner and dragged into the screen's bottom
  # right one, all but 9 pixels of it would leave the screen: 64 stay.
  xdotool mousemove 940 430 mousedown 1
  for step in 1 2 3 4 5 6 7 8; do
    xdotool mousemove $((940 + 123 * step)) $((430 + 97 * step))
    sleep 0.05
  done
  xdotool mousemove 1919 1199
  sleep 0.05
  xdotool mouseup 1
  expect_geometry "1856 1136 455 553" "a drag far off the screen leaves it within reach"
  quit_with_esc
  echo "PASS: dragging the window moves it, keys still reach the game, zooms keep its centre, it stays in reach"
  ;;

remember)
  # 1700 high: the game opens at 2x unless told otherwise.
  start_xvfb 2560x1700
  need xdotool
  need xwininfo
  start_game
  expect_geometry "825 297 910 1106" "a first run opens at 2x"
  press ctrl+minus
  expect_geometry "1052 573 455 553" "Ctrl+- goes to 1x"
  press s
  quit_with_esc
  grep -qx 'scale = 1' "$settings" || fail "the scale was not saved: $(cat "$settings" 2>&1)"
  grep -qx 'speed = turbo' "$settings" || fail "the speed was not saved: $(cat "$settings" 2>&1)"
  head -n 1 "$settings" | grep -q '^#' || fail "the settings have no comment header"
  start_game
  expect_geometry "1052 573 455 553" "the next run opens at the saved 1x"
  quit_with_esc
  # Options win for their run and are not saved; what the player changes is.
  start_game --scale 3 --speed=expert --mute
  expect_geometry "597 20 1365 1659" "--scale 3 opens at 3x"
  press e
  quit_with_esc
  grep -qx 'scale = 1' "$settings" || fail "--scale was saved: $(cat "$settings")"
  grep -qx 'speed = turbo' "$settings" || fail "--speed was saved: $(cat "$settings")"
  grep -qx 'mute = no' "$settings" || fail "--mute was saved: $(cat "$settings")"
  grep -qx 'graphics = original' "$settings" || fail "E during the run was not saved: $(cat "$settings")"
  ls "$(dirname "$settings")" | grep -q 'tmp-' && fail "a temporary file was left behind"
  echo "PASS: the scale, speed and graphics chosen come back; command-line options are not saved"
  ;;

waiting)
  start_xvfb
  need xdotool
  copy_game
  {  # 20 s of silence: 8 kHz, 8 bits, one channel
    printf 'RIFF\044\161\002\000WAVEfmt \020\000\000\000\001\000\001\000\100\037\000\000'
    printf '\100\037\000\000\001\000\010\000data\000\161\002\000'
    head -c 160000 /dev/zero | tr '\0' '\200'
  } >"$work/bin/killed.wav"
  for how in Escape TERM; do
    # The recording says when the catch's sound begins to hold the game
    # (about 7.5 s in); it is saved every second of play.
    start_game --record "$work/$how.script"
    press i 1
    wait_for 600 grep -q '^hold ' "$work/$how.script.part" ||
      stop_and_fail "no catch's sound held the game within a minute"
    kill -0 "$pid" 2>/dev/null || fail "gulpo ended by itself"
    if [ "$how" = Escape ]; then press Escape; else kill -TERM "$pid"; fi
    expect_end 300 "$how while the catch's sound held the game"
    echo "ok: $how ends the game while the catch's 20 s sound holds it"
  done
  echo "PASS: a waiting sound never keeps the player from quitting"
  ;;

errorbox)
  start_xvfb
  need xdotool
  copy_game
  rm "$work/bin/level1.bmp"
  for how in Return KILL; do
    # A session of its own, so that whatever it starts can be found by its group.
    setsid env -u GULPO_NO_MESSAGE_BOX -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy "$gulpo" >"$work/out" 2>"$work/err" &
    pid=$!
    find_window 600 --name '^Gulpo$' >/dev/null
    wid=$(top_window Gulpo)
    [ -n "$wid" ] || stop_and_fail "$how: no error box within a minute"
    if [ "$how" = Return ]; then
      focus_window "$wid"
      xdotool key Return
      rc=0
      wait_for 300 eval '! kill -0 "$pid" 2>/dev/null'
      kill -0 "$pid" 2>/dev/null && stop_and_fail "Return did not close the box"
      wait "$pid" || rc=$?
      [ "$rc" -eq 1 ] || fail "after the box the game ended with status $rc, not 1"
      echo "ok: Return closes the box; status 1"
    else
      kill -KILL "$pid"
      wait "$pid" 2>/dev/null
      wait_for 300 eval '[ -z "$(ps -o pid= -g "$pid")" ]'
      left=$(ps -o pid=,args= -g "$pid")
      if [ -n "$left" ]; then
        kill -KILL -- "-$pid" 2>/dev/null
        fail "the game killed left behind: $left"
      fi
      wait_for 300 eval '[ -z "$(top_window Gulpo)" ]' || fail "the box outlived the game"
      echo "ok: killing the game takes its box with it"
    fi
  done
  echo "PASS: the error box ends with the game"
  ;;

destroyed)
  start_xvfb
  need xdotool
  start_game
  expect_picture "before it is destroyed"
  xdotool windowclose "$wid" || stop_and_fail "xdotool could not destroy the window"
  expect_end 300 "the window destroyed from outside"
  grep -q "X Error" "$work/err" && fail "an X error on stderr"
  echo "PASS: the window destroyed from outside ends the game with status 0, quietly"
  ;;

badicon)
  start_xvfb
  need xdotool
  copy_game
  {
    printf 'BM\074\000\000\000\000\000\000\000\072\000\000\000\050\000\000\000'
    printf '\000\020\000\000\000\020\000\000\001\000\010\000\001\000\000\000'
    printf '\002\000\000\000\023\013\000\000\023\013\000\000\001\000\000\000\000\000\000\000'
    printf '\040\040\040\000\000\001'
  } >"$work/bin/icon.bmp"
  start_game
  wait_for 300 grep -q "^gulpo: warning: $work/bin/icon.bmp: .*4096 x 4096" "$work/err" ||
    stop_and_fail "no warning naming icon.bmp and its size"
  expect_picture "without its icon"
  quit_with_esc
  echo "PASS: a huge icon: $(sed "s|$work/bin/||" "$work/err" | head -n 1), the game runs, Esc ends it with 0"
  ;;

nodisplay)
  # A display number no X server here uses: ours ask for the lowest free
  # one, so one this high is never taken while the test runs.
  n=5990
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  for display in "" ":$n"; do
    rc=0
    env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR ${display:+DISPLAY=$display} \
      SDL_AUDIODRIVER=dummy timeout 120 "$gulpo" >"$work/out" 2>"$work/err" || rc=$?
    what="with DISPLAY ${display:-unset}"
    [ "$rc" -eq 1 ] || fail "$what gulpo ended with status $rc, not 1"
    grep -qi "segmentation\|abort\|core dumped" "$work/err" && fail "$what gulpo crashed"
    # One line, the game's own, naming the display it could not reach.
    [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$what: not one line on stderr"
    grep -q "^gulpo: cannot open a window: no display found" "$work/err" || fail "$what: no 'no display found' message"
    if [ -n "$display" ]; then
      grep -qF "DISPLAY=$display" "$work/err" || fail "$what: the message does not name $display"
    fi
    echo "ok: $what: status 1, $(cat "$work/err")"
  done
  # A display name holding control characters is named escaped: it must not
  # retitle or recolour the terminal the message lands on.
  rc=0
  env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR DISPLAY=":$n"$'\e]2;PWNED\a' \
    SDL_AUDIODRIVER=dummy timeout 120 "$gulpo" >"$work/out" 2>"$work/err" || rc=$?
  [ "$rc" -eq 1 ] || fail "a display name with an escape: status $rc, not 1"
  grep -q $'\e' "$work/err" && fail "an escape character in DISPLAY reached the terminal: $(od -c "$work/err" | head -n 3)"
  grep -qF "DISPLAY=:$n\\x1b]2;PWNED\\x07" "$work/err" || fail "the display is not named escaped: $(cat "$work/err")"
  echo "ok: a display name with an escape is named escaped"
  echo "PASS: without a display: status 1 and one line that says which"
  ;;

badfile)
  start_xvfb
  [ -f "$bindir/level1.bmp" ] || fail "the assets are not in $bindir (build the gulpo-assets target)"
  copy="$work/bin"
  mkdir -p "$copy"
  cp "$gulpo" "$copy/gulpo"
  find "$bindir" -maxdepth 1 -type f \( -iname '*.bmp' -o -iname '*.wav' \) -exec cp {} "$copy/" \;
  run() {  # a message box must never block: the dummy video driver rules it out
    rc=0
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 120 "$copy/gulpo" >"$work/out" 2>"$work/err" || rc=$?
    [ "$rc" -ne 124 ] || fail "gulpo did not end within 2 minutes ($1)"
    [ "$rc" -eq 1 ] || fail "with $1 gulpo ended with status $rc, not 1"
    grep -q "^gulpo: .*level1\.bmp: " "$work/err" || fail "with $1 the message does not name level1.bmp"
    echo "PASS: with $1: status 1, $(grep -m1 "^gulpo:" "$work/err")"
  }
  # The copy has no ../share/gulpo, so the game reads its own folder only:
  # an installed copy of the files elsewhere cannot stand in for the missing one.
  rm "$copy/level1.bmp"
  run "level1.bmp missing"
  head -c 300 "$bindir/level1.bmp" >"$copy/level1.bmp"
  run "level1.bmp cut short"
  ;;

*)
  fail "unknown mode $mode"
  ;;
esac
