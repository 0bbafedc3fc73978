#!/usr/bin/env bash
# The real game, traced by strace through a short session in a virtual X
# display (a new speed, a coin, a one-player start, the intro, some
# steering, Esc), must write no file but its own (the settings, the hi
# score and the kept games, with their temporary files, the lock and their
# folders) and open
# no network connection.
#
#   no_writes.sh GULPO
#
# Fails on: any file opened for writing (O_WRONLY, O_RDWR, O_CREAT, O_TRUNC,
# O_APPEND or creat), renamed, removed, linked or made as a folder outside
# /dev, the game's own /proc entries, the game's own files and the GL
# driver's shader cache (see below); any socket but a local one; any connection but the one to the X
# display; any bound socket but a netlink one; any other program started.
# Exits 77 (skipped) when a tool it needs is missing or tracing is not allowed.
set -u

gulpo=${1:?path to the gulpo executable}
bindir=$(cd "$(dirname "$gulpo")" && pwd)
gulpo="$bindir/$(basename "$gulpo")"

. "$(dirname "$0")/../lib.sh"

need strace xdotool
[ -x "$gulpo" ] || fail "$gulpo is not built"
[ -f "$bindir/level1.bmp" ] || fail "the assets are not in $bindir"

make_work
# An X server of this run's own, reached only through its local socket.
start_xvfb
pid=""
on_exit '[ -n "$pid" ] && kill -KILL "$pid"'

# The GL driver (Mesa) keeps a cache of compiled shaders under
# $XDG_CACHE_HOME (else ~/.cache): that is the driver's doing, not the
# game's, and it would also touch the real home of whoever runs the tests.
# So home and the XDG folders point into this run's own folder, and writes
# are allowed in the shader cache there and nowhere else in it.
home="$work/home"
mkdir -p "$home"
export HOME="$home" XDG_CACHE_HOME="$home/.cache" XDG_CONFIG_HOME="$home/.config" \
  XDG_DATA_HOME="$home/.local/share" XDG_STATE_HOME="$home/.local/state"
shader_cache="$home/.cache/mesa_shader_cache"
# The game's own files: exactly these, their temporary files and the lock.
config="$XDG_CONFIG_HOME/gulpo" data="$XDG_DATA_HOME/gulpo"
# The session's recording, outside the home folder: the game's clock in it
# says when the intro is over, and it is the one file asked for by name.
recording="$work/session.script"
unset MESA_SHADER_CACHE_DIR MESA_GLSL_CACHE_DIR  # would move the cache elsewhere

trace="$work/trace"
SDL_AUDIODRIVER=dummy GULPO_NO_MESSAGE_BOX=1 \
  strace -f -ff -s 4096 -o "$trace" \
  -e trace=execve,open,openat,openat2,creat,truncate,socket,connect,bind,rename,renameat,renameat2,unlink,unlinkat,mkdir,mkdirat,link,linkat,symlink,symlinkat \
  "$gulpo" --record "$recording" >"$work/out" 2>"$work/err" &
pid=$!

# (strace's pid, not the game's: found by name.)
wid=$(find_window 600 --name '^Gulpo$')
if [ -z "$wid" ]; then
  if grep -qi "ptrace\|Operation not permitted" "$work/err"; then
    echo "SKIP: strace may not trace here: $(head -n 1 "$work/err")"
    exit 77
  fi
  echo "FAIL: no window named Gulpo within a minute"
  cat "$work/err"
  exit 1
fi
focus_window "$wid"
xdotool key --delay 100 s i 1
# The intro lasts about 4.6 s of the game's clock after the start; the
# recording, saved every second, adds up its waits.
wait_for 600 clock_after_start "$recording.part" 5000 || fail "the game's clock did not pass the intro within a minute"
for key in Left Up Right Down Left; do
  xdotool keydown "$key"
  sleep 0.3
  xdotool keyup "$key"
done
xdotool key Escape
wait_for 600 eval '! kill -0 "$pid" 2>/dev/null'
if kill -0 "$pid" 2>/dev/null; then
  echo "FAIL: gulpo did not end within a minute of Esc"
  exit 1
fi
rc=0
wait "$pid" || rc=$?
pid=""
[ "$rc" -eq 0 ] || { echo "FAIL: gulpo ended with status $rc"; cat "$work/err"; exit 1; }

cat "$trace".* >"$work/all"
own_pids=$(ls "$trace".* | sed 's/.*\.//' | tr '\n' '|' | sed 's/|$//')
# A trace that never saw the pictures being read traced nothing.
grep -q 'level1\.bmp' "$work/all" || { echo "FAIL: the trace does not show the game reading its pictures"; exit 1; }
# S changed the speed: the settings were written, and the trace saw it.
grep -qx 'speed = turbo' "$config/settings.ini" 2>/dev/null || { echo "FAIL: the new speed was not saved"; exit 1; }
grep -qE "^rename\(\"$config/settings.ini.tmp-[0-9]+-.{6}\", \"$config/settings.ini\"\) = 0" "$work/all" ||
  { echo "FAIL: the trace does not show the settings put in place"; exit 1; }

problems="$work/problems"
: >"$problems"
allowed_path() {
  case "$1" in
    /dev/*) return 0 ;;
    /proc/self/* | /proc/thread-self/*) return 0 ;;
    # The cache folder itself, which the driver makes when it is missing.
    "$XDG_CACHE_HOME" | "$shader_cache" | "$shader_cache"/*) return 0 ;;
    "$recording" | "$recording.part") return 0 ;;
    "$XDG_CONFIG_HOME" | "$config" | "$config/settings.ini" | "$config/settings.ini.tmp-"*-??????) return 0 ;;
    "$home/.local" | "$XDG_DATA_HOME" | "$data" | "$data/hiscore" | "$data/hiscore.tmp-"*-?????? | "$data/hiscore.lock") return 0 ;;
    # The games kept without asking: the last one and the best ones.
    "$data/replays" | "$data/replays/last.script" | "$data/replays/last.script.tmp-"*-??????) return 0 ;;
    "$data/replays/best-"*.script | "$data/replays/best-"*.script.tmp-*-??????) return 0 ;;
  esac
  [[ "$1" =~ ^/proc/($own_pids)/ ]]
}
first_path() { sed -E 's/^[^"]*"([^"]*)".*/\1/'; }

# Files opened for writing.
grep -E '^(open|openat|openat2)\(' "$work/all" | grep -E 'O_WRONLY|O_RDWR|O_CREAT|O_TRUNC|O_APPEND' |
  while IFS= read -r line; do
    path=$(first_path <<<"$line")
    allowed_path "$path" || echo "opened for writing: $line" >>"$problems"
  done
grep -E '^(creat|truncate)\(' "$work/all" | while IFS= read -r line; do
  path=$(first_path <<<"$line")
  allowed_path "$path" || echo "created or truncated: $line" >>"$problems"
done
# Files and folders renamed, removed, linked or made: every path named.
grep -E '^(rename|renameat|renameat2|unlink|unlinkat|mkdir|mkdirat|link|linkat|symlink|symlinkat)\(' "$work/all" |
  while IFS= read -r line; do
    grep -oE '"[^"]*"' <<<"$line" | tr -d '"' | while IFS= read -r path; do
      allowed_path "$path" || echo "changed the file system: $line" >>"$problems"
    done
  done
# Sockets: local ones only. AF_NETLINK talks to the kernel (the C library
# asks it for network interfaces, the device monitor for hot-plugged
# devices); it never leaves the machine.
grep -E '^socket\(' "$work/all" | grep -vE '^socket\((AF_UNIX|AF_LOCAL|AF_NETLINK),' |
  sed 's/^/a socket that can reach the network: /' >>"$problems"
# Connections: the X display's socket only, by path or abstract name.
grep -E '^connect\(' "$work/all" |
  grep -vE 'sa_family=AF_UNIX, sun_path=@?"/tmp/\.X11-unix/X[0-9]+"' |
  sed 's/^/a connection other than the display: /' >>"$problems"
grep -E '^bind\(' "$work/all" | grep -v 'sa_family=AF_NETLINK' | sed 's/^/a bound socket: /' >>"$problems"
# Programs started: the game itself and nothing else. A failed attempt is
# only noted (SDL's D-Bus library tries to start a session bus when there is
# none; see the report printed below).
grep -E '^execve\(' "$work/all" | grep -E '= 0$' | grep -vF "execve(\"$gulpo\"" |
  sed 's/^/started another program: /' >>"$problems"
tried=$(grep -E '^execve\(' "$work/all" | grep -vE '= 0$' | first_path | sort -u | tr '\n' ' ')
[ -n "$tried" ] && echo "note: tried and failed to start: $tried"

opened=$(grep -cE '^(open|openat|openat2)\(' "$work/all")
written=$(grep -E '^(open|openat|openat2)\(' "$work/all" | grep -E 'O_WRONLY|O_RDWR|O_CREAT' | first_path |
  grep -vE '^/dev/' | grep -c .)
echo "traced: $opened opens ($written for writing, /dev aside), $(grep -cE '^socket\(' "$work/all") sockets, $(grep -cE '^connect\(' "$work/all") connections"
if [ -s "$problems" ]; then
  sort -u "$problems" | head -n 40
  echo "FAIL: $(sort -u "$problems" | wc -l) thing(s) outside the game were touched"
  exit 1
fi
echo "PASS: nothing written outside /dev, /proc, the game's settings and hi score and the shader cache; only the X display's socket"
