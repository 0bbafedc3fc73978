#!/usr/bin/env bash
# The real game over a copy of its folder with files broken on purpose.
#
#   bad_files.sh pictures GULPO - each picture missing, empty, cut short, not
#                                 a BMP, too small, claiming a huge size in a
#                                 few run-length encoded bytes, with its pixels
#                                 inside its headers, or a folder, a named
#                                 pipe, a device or a loop of symbolic links
#                                 in its place: status 1 and
#                                 "gulpo: <path>: <reason>" on stderr, naming
#                                 that file; never a crash, never a hang
#   bad_files.sh sounds GULPO   - every sound missing, then garbage, then a
#                                 lying header, then a folder, a kilobyte at
#                                 1 Hz, a named pipe, a loop of links: a
#                                 warning naming each file (and the reason), the
#                                 game still running a second into its clock, and a
#                                 clean end (status 0) on SIGTERM
#   bad_files.sh icon GULPO     - the window's icon huge, cut short or a named
#                                 pipe: a warning naming it, and the game runs
#
# SDL's dummy video and audio drivers: no display and no sound card needed,
# and GULPO_NO_MESSAGE_BOX=1 keeps a message box from ever blocking.
set -u

mode=${1:?mode: pictures or sounds}
gulpo=${2:?path to the gulpo executable}
bindir=$(dirname "$gulpo")
. "$(dirname "$0")/../lib.sh"
# The game reads and writes its settings and hi score under the home
# folder: this run gets one of its own.
sandbox_home
pid=""
on_exit '[ -n "$pid" ] && kill -KILL "$pid"'

[ -x "$gulpo" ] || fail "$gulpo is not built"
[ -f "$bindir/level1.bmp" ] || fail "the assets are not in $bindir"

# A case that fails shows gulpo's stderr, and the next case runs.
case_fails() {
  flunk "$@"
  [ -s "$work/err" ] && { echo "--- gulpo's stderr:"; head -n 20 "$work/err"; }
}

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy GULPO_NO_MESSAGE_BOX=1

pictures=(gulpopics.bmp gulpopicsold.bmp level1.bmp levelold.bmp title.bmp)
sounds=(eatpill.wav fruiteat.wav ghosteat.wav killed.wav extralife.wav startMusic.wav startMusicold.wav)

# A fresh copy of the game's folder, as an installed game's would look:
# links to one copy made once (break_file gives the file it breaks a copy
# of its own first, so the one copy is never written through).
fresh_copy() {
  if [ ! -d "$work/pristine" ]; then
    mkdir -p "$work/pristine"
    cp "$gulpo" "$work/pristine/gulpo"
    find "$bindir" -maxdepth 1 -type f \( -iname '*.bmp' -o -iname '*.wav' \) -exec cp -t "$work/pristine/" {} +
  fi
  rm -rf "$work/bin"
  cp -al "$work/pristine" "$work/bin"
}

# A 24-bit BMP of 2 x 2 pixels: a good picture, far too small for any sheet or maze.
tiny_bmp() {
  printf 'BM\106\000\000\000\000\000\000\000\066\000\000\000\050\000\000\000'
  printf '\002\000\000\000\002\000\000\000\001\000\030\000\000\000\000\000'
  printf '\020\000\000\000\023\013\000\000\023\013\000\000\000\000\000\000\000\000\000\000'
  printf '\377\000\000\000\377\000\000\000\000\000\377\000\377\377\377\000'
}

# 60 bytes of a run-length encoded BMP claiming 4096 x 4096 pixels.
rle_bmp() {
  printf 'BM\074\000\000\000\000\000\000\000\072\000\000\000\050\000\000\000'
  printf '\000\020\000\000\000\020\000\000\001\000\010\000\001\000\000\000'
  printf '\002\000\000\000\023\013\000\000\023\013\000\000\001\000\000\000\000\000\000\000'
  printf '\040\040\040\000\000\001'
}

# 1000 samples at 1 Hz: a sound of a thousand seconds in a kilobyte.
slow_wav() {
  printf 'RIFF\014\004\000\000WAVEfmt \020\000\000\000\001\000\001\000\001\000\000\000'
  printf '\001\000\000\000\001\000\010\000data\350\003\000\000'
  head -c 1000 /dev/zero | tr '\0' '\200'
}

# A RIFF/WAVE header whose data chunk claims two gigabytes after a few bytes.
lying_wav() {
  printf 'RIFF\044\000\000\200WAVEfmt \020\000\000\000\001\000\001\000\104\254\000\000'
  printf '\210\130\001\000\002\000\020\000data\377\377\377\177\000\000\001\000'
}

break_file() {  # break_file NAME HOW
  local path="$work/bin/$1"
  if [ -f "$path" ]; then rm -f "$path" && cp "$work/pristine/$1" "$path"; fi
  case "$2" in
    missing) rm -f "$path" ;;
    empty) : >"$path" ;;
    cut) head -c 300 "$bindir/$1" >"$path" ;;
    notbmp) printf '\211PNG\r\n\032\n\000\000\000\015IHDR' >"$path" ;;
    small) tiny_bmp >"$path" ;;
    garbage) printf 'this is not a sound at all\n' >"$path" ;;
    lying) lying_wav >"$path" ;;
    slow) slow_wav >"$path" ;;
    folder) rm -f "$path" && mkdir "$path" ;;
    fifo) rm -f "$path" && mkfifo "$path" ;;
    device) rm -f "$path" && ln -s /dev/zero "$path" ;;
    loop) rm -f "$path" && ln -s "$1.loop" "$path" && ln -s "$1" "$path.loop" ;;
    rle) rle_bmp >"$path" ;;
    offset) printf '\016\000\000\000' | dd of="$path" bs=1 seek=10 conv=notrunc status=none ;;
  esac
}

# Starts the game over the copy and waits until it has run a second of its
# own clock, which its recording (saved each second of it) says: sets pid.
# Status 1 when the game ended before.
start_and_run_a_second() {
  rm -f "$work/run.script" "$work/run.script.part"
  "$work/bin/gulpo" --record "$work/run.script" >"$work/out" 2>"$work/err" &
  pid=$!
  wait_for 600 eval 'grep -q "^wait " "$work/run.script.part" 2>/dev/null || ! kill -0 "$pid" 2>/dev/null'
  kill -0 "$pid" 2>/dev/null
}

# SIGTERM, then the game's end: sets rc to its status; status 1 when it did
# not end within 30 s (then it is killed).
stop_with_term() {
  kill -TERM "$pid"
  rc=0
  wait_for 300 eval '! kill -0 "$pid" 2>/dev/null'
  if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid" 2>/dev/null
    pid=""
    return 1
  fi
  wait "$pid" || rc=$?
  pid=""
}

crashed() { grep -Eqi 'terminate called|segmentation|aborted|core dumped|AddressSanitizer|runtime error' "$work/err"; }

picture_case() {  # picture_case FILE HOW REASON
  fresh_copy
  break_file "$1" "$2"
  local rc=0
  timeout 120 "$work/bin/gulpo" >"$work/out" 2>"$work/err" || rc=$?
  if [ "$rc" -eq 124 ]; then case_fails "$1 $2: gulpo did not end within 2 minutes"; return; fi
  if crashed; then case_fails "$1 $2: gulpo crashed (status $rc)"; return; fi
  if [ "$rc" -ne 1 ]; then case_fails "$1 $2: status $rc, not 1"; return; fi
  if ! grep -qF "gulpo: $work/bin/$1: $3" "$work/err"; then
    case_fails "$1 $2: no message 'gulpo: $work/bin/$1: $3...'"
    return
  fi
  echo "ok: $1 $2 -> $(head -n 1 "$work/err" | sed "s|$work/bin/||")"
}

sound_case() {  # sound_case HOW [REASON]
  fresh_copy
  for s in "${sounds[@]}"; do break_file "$s" "$1"; done
  if ! start_and_run_a_second; then
    wait "$pid"
    case_fails "sounds $1: gulpo ended by itself with status $? before a second of its clock"
    pid=""
    return
  fi
  stop_with_term || { case_fails "sounds $1: gulpo did not end within 30 s of SIGTERM"; return; }
  if crashed; then case_fails "sounds $1: gulpo crashed (status $rc)"; return; fi
  [ "$rc" -eq 0 ] || { case_fails "sounds $1: status $rc after SIGTERM, not 0"; return; }
  if [ "$1" != lying ]; then  # a lying header may still decode as far as it goes
    for s in "${sounds[@]}"; do
      grep -qF "gulpo: warning: $work/bin/$s: ${2:-}" "$work/err" ||
        { case_fails "sounds $1: no warning 'gulpo: warning: $work/bin/$s: ${2:-}...'"; return; }
    done
  fi
  echo "ok: every sound $1 -> still running a second into its clock, status 0 on SIGTERM; e.g. $(head -n 1 "$work/err" | sed "s|$work/bin/||")"
}

case "$mode" in
pictures)
  for f in "${pictures[@]}"; do
    picture_case "$f" missing "missing"
    picture_case "$f" empty "the file is empty"
    picture_case "$f" cut "the file is truncated"
    picture_case "$f" notbmp "not a BMP picture"
    picture_case "$f" folder "a folder"
    picture_case "$f" fifo "a named pipe (FIFO), not a file"
    picture_case "$f" device "a device, not a file"
    picture_case "$f" loop "a loop of symbolic links"
    picture_case "$f" rle "the picture claims to be 4096 x 4096 pixels"
    picture_case "$f" offset "the pixel data would start at byte 14, inside the headers"
    # The title may be any size; the sheets and mazes have a least size.
    [ "$f" = title.bmp ] || picture_case "$f" small "the picture is 2 x 2 pixels, smaller than"
  done
  ;;
sounds)
  for how in missing garbage lying folder; do sound_case "$how"; done
  sound_case slow "the sample rate of 1 Hz is outside"
  sound_case fifo "a named pipe (FIFO), not a file"
  sound_case loop "a loop of symbolic links"
  ;;
icon)
  for how in rle cut fifo; do
    fresh_copy
    break_file icon.bmp "$how"
    if ! start_and_run_a_second; then
      wait "$pid"
      case_fails "icon $how: gulpo ended by itself with status $? before a second of its clock"
      pid=""
      continue
    fi
    stop_with_term || { case_fails "icon $how: gulpo did not end within 30 s of SIGTERM"; continue; }
    if crashed || [ "$rc" -ne 0 ]; then case_fails "icon $how: status $rc after SIGTERM"; continue; fi
    grep -qF "gulpo: warning: $work/bin/icon.bmp: " "$work/err" || { case_fails "icon $how: no warning naming icon.bmp"; continue; }
    echo "ok: icon $how -> $(head -n 1 "$work/err" | sed "s|$work/bin/||")"
  done
  ;;
*)
  fail "unknown mode $mode"
  ;;
esac

[ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
echo "PASS: $mode"
