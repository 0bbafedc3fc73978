#!/usr/bin/env bash
# The hi-score board's figures beside its goals, over loopback on this
# machine: verified submissions a second of ten-minute games with SQLite and
# with PostgreSQL (goal: at least 300), the answer time of a one-hour game
# submitted under that load (goal: 99th percentile under 0.5 s), and the
# server's memory over a long run of submissions (goal: flat).
#
#   bench/board.sh [BUILD]      (`make bench` runs it)
#
# BOARD_SUBMISSIONS (3000) for each database, BOARD_CLIENTS (8) at once,
# BOARD_MEMORY_SUBMISSIONS (100000) for the memory run. Each submission of
# the first two is a distinct copy of one stamped recording (a comment at
# its end differs), so each is verified whole and stored as a new entry.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
bin=$build/bin
submissions=${BOARD_SUBMISSIONS:-3000}
clients=${BOARD_CLIENTS:-8}
memory_submissions=${BOARD_MEMORY_SUBMISSIONS:-100000}
work=$(mktemp -d /tmp/gulpo-board-bench-XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  [ -n "${pg_ctl:-}" ] && runas "$pg_ctl" -D "$work/pg" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

# A session of MINUTES of play: the arrows change every 400 ms, and a coin
# and a start now and then begin a new game whenever the last is over.
session_script() {
  awk -v ms=$(($1 * 60000)) 'BEGIN {
    split("UP LEFT DOWN RIGHT UP RIGHT DOWN LEFT", a, " ")
    print "key I"; print "key 1"
    for (t = 0; t < ms; t += 400) {
      if (t % 5000 == 0) { print "key I"; print "key 1" }
      print "release " a[arrow % 8 + 1]; arrow++
      print "press " a[arrow % 8 + 1]; print "wait 400"
    }
  }'
}
session_script 10 >"$work/ten.script"
session_script 60 >"$work/hour.script"
"$bin/gulpo-sim" --stamp "$work/ten.rec" "$work/ten.script" >/dev/null
"$bin/gulpo-sim" --stamp "$work/hour.rec" "$work/hour.script" >/dev/null
echo "ten-minute game: $("$bin/gulpo-sim" --verify "$work/ten.rec" | head -1)"
echo "one-hour game:   $("$bin/gulpo-sim" --verify "$work/hour.rec" | head -1)"

# Starts a board on DB; sets $port and $board_pid once it says it listens.
start_board() {
  exec {out}< <(exec "$bin/gulpo-board" serve --db "$1" --listen 127.0.0.1:0 --submit-rate 0 --queue 256 2>"$work/board.err")
  board_pid=$!
  pids+=("$board_pid")
  local line
  read -r -t 120 -u "$out" line || { echo "gulpo-board did not start: $(cat "$work/board.err")" >&2; exit 1; }
  port=${line##*:}
}

stop_board() {
  kill -TERM "$board_pid"
  wait "$board_pid" 2>/dev/null || true
}

load() {
  "$bin/gulpo-board-load" "$port" "$work/ten.rec" --submissions "$1" --clients "$clients" "${@:2}" || true
}

echo
echo "== SQLite (WAL, synchronous=FULL): goal >= 300 a second, one-hour game p99 < 500 ms"
start_board "sqlite:$work/board.db"
load "$submissions" --pid "$board_pid" --samples 1
echo "-- and again, with a one-hour game submitted all the while:"
load "$((submissions / 2))" --hour "$work/hour.rec"
stop_board

echo
echo "== PostgreSQL (a cluster of this run's own, fsync on, over its unix socket)"
runas() { if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
pg_bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
mkdir "$work/pgsock"
[ "$(id -u)" -eq 0 ] && chown postgres "$work" "$work/pgsock"
runas "$pg_bin/initdb" -D "$work/pg" -A trust -U board >/dev/null
pg_ctl=$pg_bin/pg_ctl
runas "$pg_ctl" -D "$work/pg" -l "$work/pg.log" -w -o "-c listen_addresses='' -k $work/pgsock" start >/dev/null
runas "$pg_bin/createdb" -h "$work/pgsock" -U board board
# The CPU ticks the cluster has used so far: the postmaster with the
# children it has reaped (an autovacuum worker that came and went), and
# those still running (its background workers, the board's connections).
pg_cpu() {
  local postmaster pid ticks
  postmaster=$(head -1 "$work/pg/postmaster.pid")
  ticks=$(awk '{print $14 + $15 + $16 + $17}' "/proc/$postmaster/stat")
  for pid in $(pgrep -P "$postmaster"); do
    ticks=$((ticks + $(awk '{print $14 + $15}' "/proc/$pid/stat" 2>/dev/null || echo 0)))
  done
  echo "$ticks"
}
start_board "postgresql://board@/board?host=$work/pgsock"
pg_before=$(pg_cpu)
load "$submissions" --pid "$board_pid" --samples 1
pg_ticks=$(($(pg_cpu) - pg_before))
awk -v t="$pg_ticks" -v hz="$(getconf CLK_TCK)" -v n="$submissions" \
  'BEGIN { printf "  the database server'"'"'s CPU: %.1f s, %.1f ms a submission\n", t / hz, 1000 * t / hz / n }'
echo "-- and again, with a one-hour game submitted all the while:"
load "$((submissions / 2))" --hour "$work/hour.rec"
stop_board

# The memory run is about the server's memory, not its pace: a short game
# (so that 100,000 fit in minutes here), 2,000 distinct copies stored and
# then the same copies again, each found by its digest and refused (409).
echo
echo "== memory over $memory_submissions submissions of a short game (SQLite): goal flat"
rm -f "$work"/board.db*
printf 'key I\nkey 1\nwait 9000\nkey ESC\n' >"$work/short.script"
"$bin/gulpo-sim" --stamp "$work/short.rec" "$work/short.script" >/dev/null
start_board "sqlite:$work/board.db"
"$bin/gulpo-board-load" "$port" "$work/short.rec" --submissions "$memory_submissions" --clients "$clients" \
  --distinct 2000 --pid "$board_pid" --samples 10 || true
stop_board
