#!/usr/bin/env bash
# The real game in a real (virtual) X display.
#
#   window_smoke.sh window  GULPO  - the window opens borderless at 455 x 553,
#                                    Esc ends the game with status 0
#   window_smoke.sh nodisplay GULPO - no display: status 1, "cannot open a window"
#   window_smoke.sh badfile GULPO DATADIR - a copy of the game's folder without
#                                    level1.bmp, then with a broken one: status 1,
#                                    naming the file, and no message box blocks
#
# Exits 77 (skipped) when a tool it needs is not installed.
set -u

mode=${1:?mode}
gulpo=${2:?path to the gulpo executable}
datadir=${3:-}
bindir=$(dirname "$gulpo")
# In a sanitizer build the X and GL libraries' own leaks would fail the run.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*"; [ -s "$work/err" ] && { echo "--- gulpo's stderr:"; cat "$work/err"; }; exit 1; }
need() { command -v "$1" >/dev/null 2>&1 || { echo "SKIP: $1 is not installed"; exit 77; }; }

# Runs this script again inside a fresh X server of its own.
in_xvfb() {
  if [ -z "${GULPO_IN_XVFB:-}" ]; then
    need xvfb-run
    need xauth
    GULPO_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 800x700x24 -nolisten tcp" bash "$0" "$@"
  fi
}

[ -x "$gulpo" ] || fail "$gulpo is not built"

case "$mode" in
window)
  in_xvfb "$@"
  need xdotool
  need xwininfo
  [ -f "$bindir/level1.bmp" ] || fail "the assets are not in $bindir (build the gulpo-assets target)"
  SDL_AUDIODRIVER=dummy GULPO_NO_MESSAGE_BOX=1 "$gulpo" >"$work/out" 2>"$work/err" &
  pid=$!
  wid=$(timeout 15 xdotool search --sync --onlyvisible --name '^Gulpo$' 2>/dev/null | head -n 1)
  if [ -z "$wid" ]; then
    kill "$pid" 2>/dev/null
    fail "no visible window named Gulpo within 15 s"
  fi
  info=$(xwininfo -id "$wid")
  width=$(awk '/^ *Width:/ {print $2}' <<<"$info")
  height=$(awk '/^ *Height:/ {print $2}' <<<"$info")
  echo "window $wid: ${width} x ${height}"
  if [ "$width" != 455 ] || [ "$height" != 553 ]; then
    kill "$pid" 2>/dev/null
    fail "the window is ${width} x ${height}, not 455 x 553"
  fi
  if command -v xprop >/dev/null 2>&1; then
    # Borderless: the Motif hints ask for no decorations.
    # (SDL sets them only where a window manager made the atom; a bare
    # X server has none and draws no border anyway.)
    hints=$(xprop -id "$wid" _MOTIF_WM_HINTS 2>/dev/null)
    echo "$hints"
    if ! grep -q "no such atom" <<<"$hints" && ! grep -Eq '= 0x[0-9a-f]+, 0x[0-9a-f]+, 0x0,' <<<"$hints"; then
      kill "$pid" 2>/dev/null
      fail "the window asks for decorations: $hints"
    fi
  fi
  sleep 0.5  # let the attract screen tick a few times
  kill -0 "$pid" 2>/dev/null || fail "gulpo ended by itself"
  xdotool windowfocus --sync "$wid" 2>/dev/null || true
  xdotool key --delay 20 Escape
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null
    fail "gulpo did not end within 5 s of Esc"
  fi
  wait "$pid"
  rc=$?
  [ "$rc" -eq 0 ] || fail "gulpo ended with status $rc after Esc, not 0"
  echo "PASS: window 455 x 553, Esc ends the game with status 0"
  ;;

nodisplay)
  rc=0
  env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy \
    timeout 20 "$gulpo" >"$work/out" 2>"$work/err" || rc=$?
  [ "$rc" -eq 1 ] || fail "without a display gulpo ended with status $rc, not 1"
  grep -q "gulpo: cannot open a window" "$work/err" || fail "no 'cannot open a window' message"
  grep -qi "segmentation\|abort\|core dumped" "$work/err" && fail "gulpo crashed"
  echo "PASS: without a display: status 1, $(grep -m1 "^gulpo:" "$work/err")"
  ;;

badfile)
  in_xvfb "$@"
  [ -f "$bindir/level1.bmp" ] || fail "the assets are not in $bindir (build the gulpo-assets target)"
  copy="$work/bin"
  mkdir -p "$copy"
  cp "$gulpo" "$copy/gulpo"
  find "$bindir" -maxdepth 1 -type f \( -iname '*.bmp' -o -iname '*.wav' \) -exec cp {} "$copy/" \;
  run() {  # a message box must never block: the dummy video driver rules it out
    rc=0
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 20 "$copy/gulpo" >"$work/out" 2>"$work/err" || rc=$?
    [ "$rc" -ne 124 ] || fail "gulpo did not end within 20 s ($1)"
    [ "$rc" -eq 1 ] || fail "with $1 gulpo ended with status $rc, not 1"
    grep -q "^gulpo: .*level1\.bmp: " "$work/err" || fail "with $1 the message does not name level1.bmp"
    echo "PASS: with $1: status 1, $(grep -m1 "^gulpo:" "$work/err")"
  }
  rm "$copy/level1.bmp"
  if [ -n "$datadir" ] && [ -f "$datadir/level1.bmp" ]; then
    # An installed copy of the game's files would be found instead.
    echo "note: $datadir holds an installed level1.bmp; the missing-file case is not tried"
  else
    run "level1.bmp missing"
  fi
  head -c 300 "$bindir/level1.bmp" >"$copy/level1.bmp"
  run "level1.bmp cut short"
  ;;

*)
  fail "unknown mode $mode"
  ;;
esac
