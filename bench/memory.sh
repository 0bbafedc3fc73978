#!/usr/bin/env bash
# Steady memory: the real game in a virtual X display for a long session,
# driven by xdotool through the attract screen and play (coins, starts,
# random steering, a new game after each game over, now and then the
# graphics set and the speed), with its resident memory sampled throughout.
#
#   bench/memory.sh [SECONDS] [GULPO]
#
# SECONDS defaults to 3600; GULPO to build/bin/gulpo. Prints the first,
# largest and last resident size, and compares the mean of the last tenth of
# the samples with the mean of the tenth that follows the first tenth (the
# warm-up). Exits 1 when memory grew by more than 1 % (and 512 KiB) between
# the two, or when the game ended early.
set -u

seconds=${1:-3600}
here=$(cd "$(dirname "$0")/.." && pwd)
gulpo=${2:-$here/build/bin/gulpo}
interval=${GULPO_SAMPLE_SECONDS:-5}
[ "$seconds" -lt 300 ] && interval=${GULPO_SAMPLE_SECONDS:-2}

if [ -z "${GULPO_IN_XVFB:-}" ]; then
  for tool in xvfb-run xauth xdotool; do
    command -v "$tool" >/dev/null 2>&1 || { echo "memory.sh: $tool is not installed (make deps)"; exit 1; }
  done
  GULPO_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 800x700x24 -nolisten tcp" bash "$0" "$seconds" "$gulpo"
fi
[ -x "$gulpo" ] || { echo "memory.sh: $gulpo is not built (make build)"; exit 1; }

work=$(mktemp -d)
pid=""
driver=""
cleanup() {
  [ -n "$driver" ] && kill "$driver" 2>/dev/null
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
# The game reads and writes its settings and hi score under the home
# folder: this run gets one of its own.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data"
mkdir -p "$HOME"
# The GL driver's shader cache goes to this run's folder, not the real home.
export XDG_CACHE_HOME="$work/cache"

SDL_AUDIODRIVER=dummy GULPO_NO_MESSAGE_BOX=1 "$gulpo" >"$work/out" 2>"$work/err" &
pid=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Gulpo$' 2>/dev/null | head -n 1)
[ -n "$wid" ] || { echo "memory.sh: no window within 20 s"; cat "$work/err"; exit 1; }
xdotool windowfocus --sync "$wid" 2>/dev/null || true

# The player: a coin and a start every few seconds (ignored while a game is
# on, so a new game follows each game over), arrows held for random moments,
# and between games now and then the other graphics set or speed.
drive() {
  local arrows=(Left Right Up Down) round=0
  while kill -0 "$pid" 2>/dev/null; do
    round=$((round + 1))
    if [ $((round % 20)) -eq 0 ]; then
      [ $((RANDOM % 8)) -eq 0 ] && xdotool key e
      [ $((RANDOM % 8)) -eq 0 ] && xdotool key s
      xdotool key i
      [ $((RANDOM % 4)) -eq 0 ] && xdotool key i 2 || xdotool key 1
    fi
    local key=${arrows[$((RANDOM % 4))]}
    xdotool keydown "$key"
    sleep "0.$((RANDOM % 4 + 1))"
    xdotool keyup "$key"
  done
}
drive >/dev/null 2>&1 &
driver=$!

rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null; }
samples="$work/samples"
: >"$samples"
start=$(date +%s)
while :; do
  now=$(date +%s)
  [ $((now - start)) -ge "$seconds" ] && break
  rss=$(rss_kb)
  [ -n "$rss" ] || { echo "memory.sh: the game ended after $((now - start)) s"; cat "$work/err"; exit 1; }
  echo "$((now - start)) $rss" >>"$samples"
  sleep "$interval"
done

kill "$driver" 2>/dev/null
wait "$driver" 2>/dev/null
driver=""
xdotool key Escape
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then
  echo "memory.sh: the game did not end on Esc"
  exit 1
fi
wait "$pid"
status=$?
pid=""

awk -v secs="$seconds" -v status="$status" '
  { t[NR] = $1; r[NR] = $2; if ($2 > max) max = $2 }
  END {
    n = NR
    if (n < 10) { printf "memory.sh: only %d samples; run longer\n", n; exit 1 }
    tenth = int(n / 10)
    for (i = tenth + 1; i <= 2 * tenth; i++) early += r[i]
    for (i = n - tenth + 1; i <= n; i++) late += r[i]
    early /= tenth; late /= tenth
    growth = late - early
    printf "samples: %d over %d s (every %d s)\n", n, secs, t[2] - t[1]
    printf "RSS first %d KiB, max %d KiB, last %d KiB\n", r[1], max, r[n]
    printf "mean after warm-up (samples %d-%d): %.0f KiB; mean of the last tenth: %.0f KiB\n", tenth + 1, 2 * tenth, early, late
    limit = early / 100; if (limit < 512) limit = 512
    printf "exit status on Esc: %d\n", status
    if (growth > limit) { printf "GREW by %.0f KiB (%.2f %%)\n", growth, 100 * growth / early; exit 1 }
    printf "steady: %+.0f KiB (%+.2f %%)\n", growth, 100 * growth / early
    exit status != 0
  }' "$samples"
