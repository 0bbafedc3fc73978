#!/usr/bin/env bash
# Runs `make test` on fresh clones of this repository's HEAD while four busy
# processes load the machine, RUNS times in a row (3 unless told), and says
# how each went: its status, how long it took and the load while it ran.
# It shows the tests hold on a machine doing other work, as users' machines
# do. Stops at the first failing run; the clones stay in WORK for a look.
#
#   tools/test-under-load.sh [RUNS] [WORK]     (WORK: a new folder under /tmp)
#
# CMAKE_ARGS passes on to make (a compiler launcher such as ccache, say).
set -u

runs=${1:-3}
work=${2:-$(mktemp -d /tmp/gulpo-loaded.XXXXXX)}
repo=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$work"

busy=()
stop_busy() {
  local p
  for p in "${busy[@]}"; do kill "$p" 2>/dev/null; done
  busy=()
}
trap stop_busy EXIT

# Four processes that never wait: two for each of the two cores this is
# meant for, more than a build or a browser in another window would take.
start_busy() {
  local i
  for i in 1 2 3 4; do
    bash -c 'while :; do :; done' &
    busy+=($!)
  done
}

# The one-minute load average, sampled every ten seconds into FILE until
# the process PID ends.
sample_load() {
  local pid=$1 file=$2
  while kill -0 "$pid" 2>/dev/null; do
    cut -d' ' -f1 /proc/loadavg >>"$file"
    sleep 10
  done
}

load_summary() {
  sort -g "$1" | awk '{v[NR] = $1} END {
    if (NR == 0) { print "no load samples"; exit }
    p90 = int(NR * 0.9); if (p90 < 1) p90 = 1
    printf "load median %s, p90 %s, peak %s", v[int((NR + 1) / 2)], v[p90], v[NR]
  }'
}

status=0
for run in $(seq "$runs"); do
  clone=$work/run$run
  rm -rf "$clone"
  git clone -q "$repo" "$clone" || { echo "run $run: cannot clone $repo"; exit 1; }
  start_busy
  started=$(date +%s)
  (cd "$clone" && make test CMAKE_ARGS="${CMAKE_ARGS:-}") >"$work/run$run.log" 2>&1 &
  tester=$!
  sample_load "$tester" "$work/run$run.load" &
  wait "$tester"
  status=$?
  stop_busy
  echo "run $run: status $status after $(($(date +%s) - started)) s, $(load_summary "$work/run$run.load"); log $work/run$run.log"
  [ "$status" -eq 0 ] || break
done
exit "$status"
