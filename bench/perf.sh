#!/usr/bin/env bash
# Every speed figure of the game beside its goal, and beside a baseline
# measured in the same run where one exists, so that a reader sees ratios
# rather than absolute times on a shared, noisy machine.
#
#   bench/perf.sh [BUILD]        (`make bench` runs it after the micro-benchmarks)
#
# BUILD is the build folder (default: build) holding bin/gulpo, bin/gulpo-sim
# and bin/gulpo-bench. Sections, all by default, or those named in PERF_ONLY
# ("sim tick window startup"):
#
#   sim      gulpo-sim's game ticks a second on a long scripted game, with and
#            without a `shot` in the script, net of start-up, by the clock
#            and per CPU second; its start-up over that of /bin/true, and
#            what one `shot` adds to a run
#   tick     one game tick with its drawing beside the rules alone
#   verify   an hour of play verified (a stamped recording of the current
#            format, through the library call) beside the same session
#            replayed by the rules alone, in game ticks a second
#   window   the real game in a virtual X display beside the floor program
#            (an SDL window doing the least a game window must), each in an
#            X server of its own at the same time: CPU while playing (both
#            ways of presenting), CPU on the attract screen, wake-ups, and
#            how punctually the game tick ran
#   startup  launch to the first frame, beside the floor program's
#   replay   the pace a replay in the window reaches at --replay-speed 8,
#            catches (whose waiting sound holds the game) included, beside
#            the pace asked for
#   bigscript  the window replaying a 64 MiB script: its peak memory when
#            the window shows, beside gulpo-sim's playing it, and how long
#            the window took to show
#   page     the web page (`make web` builds it) in headless Chromium beside
#            the floor page (bench/page_floor.html: a canvas of the game's
#            size shown at the picture's size, a few blocks changed every
#            10 ms, or 100 ms when idle), each in a Chromium of its own at the
#            same time: main-thread time while playing and on the attract
#            screen, at whole steps (1400 x 1250), 1280 x 800 and on a phone
#            (412 x 915 at 2.625, touch)
#
# PERF_RUNS (5) runs of each short measurement; PERF_PLAY_SECONDS (60) and
# PERF_IDLE_SECONDS (20) for the window, a third and a half of them for each
# size of the page (GULPO_WEB_DIR names the page's folder: build-web). Figures are medians with the range
# of the runs. The floor program is bench/sdl_floor.c (GULPO_FLOOR_SRC names
# another), built here with cc and sdl2-config. GULPO_FIRST_FRAME_SKIP
# lets that many shown frames go before the first counts, for a build of the
# game that showed a black window before its first picture.
set -u

here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
bin=$build/bin
runs=${PERF_RUNS:-5}
play_seconds=${PERF_PLAY_SECONDS:-60}
idle_seconds=${PERF_IDLE_SECONDS:-20}
only=${PERF_ONLY:-sim tick verify window startup replay page}
floor_src=${GULPO_FLOOR_SRC:-$here/bench/sdl_floor.c}

work=$(mktemp -d)
children=()
cleanup() {
  local p
  for p in "${children[@]}"; do kill "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
# The game keeps its hi score and settings, and the GL driver its shader
# cache, in folders of this run's own, not the user's.
export XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache

# The large script's figures come by default too.
[ -z "${PERF_ONLY:-}" ] && only="$only bigscript"
wanted() { [[ " $only " == *" $1 "* ]]; }
now_us() { echo "${EPOCHREALTIME/[.,]/}"; }

# median and range of numbers, one a line: "MEDIAN MIN MAX"
stats() { sort -g | awk '{v[NR] = $1} END {if (NR == 0) {print "- - -"; exit} m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; print m, v[1], v[NR]}'; }

# A figure: NAME, "MEDIAN MIN MAX", unit, printf format, baseline text, goal.
row() {
  local name=$1 unit=$3 fmt=$4 base=$5 goal=$6
  local m lo hi
  read -r m lo hi <<<"$2"
  local value
  if [ "$m" = "-" ]; then
    value="(not measured)"
  elif [ "$lo" = "$hi" ]; then
    value=$(printf "$fmt %s" "$m" "$unit")
  else
    value=$(printf "$fmt %s ($fmt-$fmt)" "$m" "$unit" "$lo" "$hi")
  fi
  printf '  %-44s %-30s %-36s %s\n' "$name" "$value" "$base" "$goal"
}

header() {
  echo
  echo "== $1"
  printf '  %-44s %-30s %-36s %s\n' "figure" "measured: median (range)" "baseline, same run" "goal"
}

# ---------------------------------------------------------------- gulpo-sim

# Three hours of play: the arrows change every 400 ms, and a coin and a
# start every five seconds begin a new game whenever the last one is over.
long_script() {
  awk 'BEGIN {
    split("UP LEFT DOWN RIGHT UP RIGHT DOWN LEFT", arrows, " ")
    print "key I"; print "key 1"
    for (ms = 0; ms < 180 * 60000; ms += 400) {
      if (ms % 5000 == 0) { print "key I"; print "key 1" }
      print "release " arrows[a % 8 + 1]; a++
      print "press " arrows[a % 8 + 1]; print "wait 400"
    }
  }'
}

# Wall time of one run in microseconds: COMMAND...
time_us() {
  local t0=${EPOCHREALTIME/[.,]/}
  "$@" >/dev/null 2>&1
  local t1=${EPOCHREALTIME/[.,]/}
  echo $((t1 - t0))
}

# Wall time and CPU time (user and system) of one run in microseconds,
# "WALL CPU": on a shared machine the CPU time leaves out the moments
# another program had the core.
run_us() {
  local TIMEFORMAT='%3U %3S' t0 t1 user system
  t0=${EPOCHREALTIME/[.,]/}
  { time "$@" >/dev/null 2>&1; } 2>"$work/cpu"
  t1=${EPOCHREALTIME/[.,]/}
  read -r user system <"$work/cpu"
  echo "$((t1 - t0)) $(awk -v u="$user" -v s="$system" 'BEGIN {printf "%d", (u + s) * 1e6}')"
}

section_sim() {
  local sim=$bin/gulpo-sim
  [ -x "$sim" ] || { echo "perf.sh: $sim is not built"; return; }
  long_script >"$work/long.script"
  { cat "$work/long.script"; echo "shot $work/end.bmp"; } >"$work/shot.script"
  echo "dump" >"$work/empty.script"
  echo "shot $work/one.bmp" >"$work/one-shot.script"
  local ticks
  ticks=$("$sim" "$work/long.script" 2>"$work/sim.err" | grep -c '"ev":"tick"')
  if [ "$ticks" -eq 0 ]; then
    echo "perf.sh: gulpo-sim played no game tick: $(head -c 300 "$work/sim.err")"
    return
  fi

  local i start_sim=() start_true=() start_shot=()
  for ((i = 0; i < 4 * runs; i++)); do
    start_sim+=("$(time_us "$sim" "$work/empty.script")")
    start_true+=("$(time_us /bin/true)")
    start_shot+=("$(time_us "$sim" "$work/one-shot.script")")
  done
  local startup t startup_cpu true_cpu
  startup=$(printf '%s\n' "${start_sim[@]}" | stats)
  t=$(printf '%s\n' "${start_true[@]}" | stats)
  # The CPU time of one start, from fifty in a row (the shell counts it in
  # whole milliseconds).
  startup_cpu=$(run_us bash -c 'for i in $(seq 50); do "$0" "$1"; done' "$sim" "$work/empty.script" |
    awk '{print $2 / 50}')
  true_cpu=$(run_us bash -c 'for i in $(seq 50); do /bin/true; done' | awk '{print $2 / 50}')

  local plain=() shot=()
  for ((i = 0; i < runs; i++)); do
    plain+=("$(run_us "$sim" "$work/long.script")")
    shot+=("$(run_us "$sim" "$work/shot.script")")
  done
  # Game ticks a second net of start-up: by the clock (field 1) or by the
  # CPU time the run had (field 2).
  rate() {
    awk -v f="$1" -v s="$2" -v t="$ticks" '{ n = $f - s; if (n <= 0) n = 1; printf "%.0f\n", t * 1e3 / n }'
  }
  local plain_cpu shot_cpu
  plain_cpu=$(printf '%s\n' "${plain[@]}" | rate 2 "$startup_cpu" | stats)
  shot_cpu=$(printf '%s\n' "${shot[@]}" | rate 2 "$startup_cpu" | stats)
  header "gulpo-sim: three hours of scripted play ($ticks game ticks), the trace to /dev/null"
  row "game ticks/s, script without a shot" \
    "$(printf '%s\n' "${plain[@]}" | rate 1 "${startup%% *}" | stats)" "k/s" "%.0f" \
    "per CPU second: ${plain_cpu%% *} k/s" ">= 1000 k/s"
  row "game ticks/s, the same script ending in a shot" \
    "$(printf '%s\n' "${shot[@]}" | rate 1 "${startup%% *}" | stats)" "k/s" "%.0f" \
    "per CPU second: ${shot_cpu%% *} k/s" ">= 300 k/s"
  row "start-up (a script of one dump)" \
    "$(printf '%s\n' "${start_sim[@]}" | awk '{print $1 / 1000}' | stats)" "ms" "%.1f" \
    "$(awk -v t="${t%% *}" -v c="$startup_cpu" -v tc="$true_cpu" \
      'BEGIN {printf "CPU %.1f ms; /bin/true %.1f ms, CPU %.1f", c / 1000, t / 1000, tc / 1000}')" ""
  # The two figures with goals: medians, each over its baseline run taking
  # turns with it; beside them the same by CPU time (fifty runs in a row),
  # which a busy machine disturbs less.
  local sim_ms true_ms shot_ms shot_cpu
  sim_ms=$(printf '%s\n' "${start_sim[@]}" | stats | awk '{print $1 / 1000}')
  true_ms=$(printf '%s\n' "${start_true[@]}" | stats | awk '{print $1 / 1000}')
  shot_ms=$(printf '%s\n' "${start_shot[@]}" | stats | awk '{print $1 / 1000}')
  shot_cpu=$(run_us bash -c 'for i in $(seq 50); do "$0" "$1"; done' "$sim" "$work/one-shot.script" |
    awk '{print $2 / 50}')
  row "start-up over /bin/true" "$(awk -v a="$sim_ms" -v b="$true_ms" 'BEGIN {print a - b}')" "ms" "%.1f" \
    "$(awk -v a="$sim_ms" -v b="$true_ms" -v c="$startup_cpu" -v tc="$true_cpu" \
      'BEGIN {printf "%.1f ms - %.1f ms; CPU %.1f ms over", a, b, (c - tc) / 1000}')" "<= 5 ms"
  row "one shot (a script of one shot over one of a dump)" \
    "$(awk -v a="$shot_ms" -v b="$sim_ms" 'BEGIN {print a - b}')" "ms" "%.1f" \
    "$(awk -v a="$shot_ms" -v c="$shot_cpu" -v s="$startup_cpu" \
      'BEGIN {printf "the whole run %.1f ms; CPU %.1f ms over", a, (c - s) / 1000}')" "<= 10 ms"
}

# ---------------------------------------------------------------- game tick

section_tick() {
  local bench=$bin/gulpo-bench
  [ -x "$bench" ] || { echo "perf.sh: $bench is not built (make bench builds it)"; return; }
  "$bench" --benchmark_filter='^BM_(GameTick|ModelSteps)$' --benchmark_repetitions="$runs" \
    --benchmark_out="$work/tick.csv" --benchmark_out_format=csv >/dev/null 2>&1
  # CSV: name,iterations,real_time,cpu_time,time_unit,... (ns); the CPU time
  # leaves out the moments another program had the core.
  local per_run
  per_run() { awk -F, -v n="\"$1\"" '$1 == n {print $4 / 1000}' "$work/tick.csv" | stats; }
  local tick rules
  tick=$(per_run BM_GameTick)
  rules=$(per_run BM_ModelSteps)
  header "one game tick in play (Google Benchmark, CPU time, $runs repetitions)"
  row "game tick with its drawing" "$tick" "us" "%.2f" \
    "$(awk -v a="${tick%% *}" -v b="${rules%% *}" 'BEGIN {printf "rules alone %.3f us (%.0f x)", b, a / b}')" \
    "<= 2 us"
}

# ------------------------------------------------------------------ verify

section_verify() {
  local bench=$bin/gulpo-bench
  [ -x "$bench" ] || { echo "perf.sh: $bench is not built (make bench builds it)"; return; }
  "$bench" --benchmark_filter='^BM_(VerifyHour|ReplayHourRulesAlone)$' --benchmark_repetitions="$runs" \
    --benchmark_out="$work/verify.csv" --benchmark_out_format=csv >/dev/null 2>&1
  # CSV: name,iterations,real_time,cpu_time,time_unit,...,ticks_per_run,ticks_per_s (by the clock).
  # Per CPU second: ticks a run over its CPU time (ms), which a busy machine disturbs less.
  local per_cpu
  per_cpu() {
    awk -F, -v n="\"$1\"" '$1 == "name" {for (i = 1; i <= NF; i++) if ($i == "\"ticks_per_run\"") c = i}
      $1 == n {print $c / $4 / 1000}' "$work/verify.csv" | stats
  }
  local verify rules
  verify=$(per_cpu BM_VerifyHour)
  rules=$(per_cpu BM_ReplayHourRulesAlone)
  header "verification: an hour of play, stamped as the window stamps it (Google Benchmark, CPU time, $runs runs)"
  row "a recording that holds, game ticks/s" "$verify" "M/s" "%.2f" \
    "$(awk -v a="${verify%% *}" -v b="${rules%% *}" 'BEGIN {printf "rules alone %.2f M/s (%.0f %%)", b, 100 * a / b}')" \
    ">= 10 M/s"
}

# ------------------------------------------------------------------ window

need_tools() {
  local t
  for t in Xvfb xdotool cc sdl2-config; do
    command -v "$t" >/dev/null 2>&1 || { echo "perf.sh: $t is not installed (make deps)"; return 1; }
  done
  [ -f "$floor_src" ] || { echo "perf.sh: no floor program at $floor_src (set GULPO_FLOOR_SRC)"; return 1; }
  [ -x "$bin/gulpo" ] || { echo "perf.sh: $bin/gulpo is not built"; return 1; }
  return 0
}

build_tools() {
  [ -x "$work/sdl-floor" ] && return 0
  # shellcheck disable=SC2046
  cc -O2 -o "$work/sdl-floor" "$floor_src" $(sdl2-config --cflags --libs) &&
    cc -O2 -shared -fPIC -o "$work/first_frame.so" "$here/bench/first_frame.c" $(sdl2-config --cflags) -ldl
}

# Starts an X server of its own; prints "PID DISPLAY".
start_x() {
  local fifo=$work/display.$RANDOM
  : >"$fifo"
  Xvfb -displayfd 3 -screen 0 800x700x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  local pid=$! i
  for ((i = 0; i < 100; i++)); do
    [ -s "$fifo" ] && break
    sleep 0.05
  done
  echo "$pid :$(head -n 1 "$fifo")"
}

# CPU of every thread of a process, in ns.
cpu_ns() {
  local sum=0 f a
  for f in /proc/"$1"/task/*/schedstat; do
    read -r a _ <"$f" 2>/dev/null && sum=$((sum + a))
  done
  echo "$sum"
}

# Wake-ups (context switches) of each thread: "TID COUNT" lines.
wakes() {
  local f
  for f in /proc/"$1"/task/*; do
    awk -v t="${f##*/}" '/ctxt_switches/ {s += $2} END {print t, s + 0}' "$f/status" 2>/dev/null
  done
}

# Wake-ups a second between two wakes() samples of PID over NS nanoseconds:
# "MAIN OTHERS" (a thread that ended meanwhile counts no more).
wake_rates() {
  awk -v pid="$1" -v ns="$2" 'FNR == NR {was[$1] = $2; next}
    {d = $2 - ($1 in was ? was[$1] : 0); if ($1 == pid) m += d; else o += d}
    END {printf "%.1f %.1f\n", m * 1e9 / ns, o * 1e9 / ns}' "$3" "$4"
}

# The player: a coin and a start now and then, arrows held in turn.
play() {
  local pid=$1 display=$2 wid k
  wid=$(DISPLAY=$display timeout 15 xdotool search --sync --onlyvisible --name '^Gulpo$' 2>/dev/null | head -n 1)
  [ -n "$wid" ] && DISPLAY=$display xdotool windowfocus "$wid" 2>/dev/null
  while kill -0 "$pid" 2>/dev/null; do
    DISPLAY=$display xdotool key i 1
    for k in Left Up Right Down; do
      DISPLAY=$display xdotool keydown "$k"
      sleep 0.5
      DISPLAY=$display xdotool keyup "$k"
    done
  done
}

# Runs the game and the floor side by side, each in its own X server, and
# measures both over SECONDS after a warm-up. MODE is play or idle; extra
# words are environment settings for the game. Writes to OUT:
# "game_cpu% floor_cpu% game_x% floor_x% main_wakes/s other_wakes/s floor_main/s floor_other/s"
side_by_side() {
  local out=$1 mode=$2 seconds=$3
  shift 3
  local gx_pid gx_display fx_pid fx_display
  read -r gx_pid gx_display <<<"$(start_x)"
  read -r fx_pid fx_display <<<"$(start_x)"
  children+=("$gx_pid" "$fx_pid")
  env DISPLAY="$gx_display" SDL_AUDIODRIVER=dummy GULPO_NO_MESSAGE_BOX=1 "$@" "$bin/gulpo" \
    >/dev/null 2>"$work/game.err" &
  local game=$!
  # Play: the coin, the start and the intro; idle: the sound device let go of.
  local warm=5 floor_mode=$mode
  [ "$mode" = play ] && warm=6
  DISPLAY="$fx_display" "$work/sdl-floor" $((seconds + warm + 2)) "$floor_mode" >/dev/null 2>&1 &
  local floor=$!
  children+=("$game" "$floor")
  local driver=""
  if [ "$mode" = play ]; then
    play "$game" "$gx_display" >/dev/null 2>&1 &
    driver=$!
    children+=("$driver")
  fi
  sleep "$warm"
  local g0 f0 gx0 fx0 t0 g1 f1 gx1 fx1 t1
  g0=$(cpu_ns "$game"); f0=$(cpu_ns "$floor"); gx0=$(cpu_ns "$gx_pid"); fx0=$(cpu_ns "$fx_pid")
  wakes "$game" >"$work/w0"; wakes "$floor" >"$work/fw0"; t0=$(now_us)
  sleep "$seconds"
  if ! kill -0 "$game" 2>/dev/null; then
    echo "perf.sh: the game ended early: $(head -c 300 "$work/game.err")" >&2
    echo "- - - - - - - -" >"$out"
    kill "$gx_pid" "$fx_pid" "$floor" ${driver:+"$driver"} 2>/dev/null
    return
  fi
  g1=$(cpu_ns "$game"); f1=$(cpu_ns "$floor"); gx1=$(cpu_ns "$gx_pid"); fx1=$(cpu_ns "$fx_pid")
  wakes "$game" >"$work/w1"; wakes "$floor" >"$work/fw1"; t1=$(now_us)
  [ -n "$driver" ] && kill "$driver" 2>/dev/null
  kill -TERM "$game" 2>/dev/null
  wait "$game" 2>/dev/null
  wait "$floor" 2>/dev/null
  kill "$gx_pid" "$fx_pid" 2>/dev/null
  wait "$gx_pid" "$fx_pid" 2>/dev/null
  local ns=$(((t1 - t0) * 1000))
  echo "$(awk -v g=$((g1 - g0)) -v f=$((f1 - f0)) -v gx=$((gx1 - gx0)) -v fx=$((fx1 - fx0)) -v t="$ns" \
    'BEGIN {printf "%.3f %.3f %.3f %.3f", 100 * g / t, 100 * f / t, 100 * gx / t, 100 * fx / t}') \
$(wake_rates "$game" "$ns" "$work/w0" "$work/w1") $(wake_rates "$floor" "$ns" "$work/fw0" "$work/fw1")" >"$out"
}

ratio_row() {  # NAME "game floor ..." GOAL
  local name=$1 goal=$3
  local g f
  read -r g f _ <<<"$2"
  if [ "$g" = "-" ]; then
    row "$name" "- - -" "" "" "" "$goal"
    return
  fi
  row "$name" "$(awk -v g="$g" -v f="$f" 'BEGIN {printf "%.2f", g / f}')" "x" "%s" \
    "$(printf 'game %.2f %% / floor %.2f %% of a core' "$g" "$f")" "$goal"
}

section_window() {
  need_tools && build_tools || return
  local timing=$work/timing
  side_by_side "$work/default" play "$play_seconds" GULPO_TIMING="$timing"
  side_by_side "$work/gl" play "$((play_seconds / 3))" GULPO_PRESENT=renderer
  side_by_side "$work/surface" play "$((play_seconds / 3))" GULPO_PRESENT=surface
  side_by_side "$work/idle" idle "$idle_seconds"
  local default gl surface idle
  default=$(cat "$work/default")
  gl=$(cat "$work/gl")
  surface=$(cat "$work/surface")
  idle=$(cat "$work/idle")

  header "the window in a virtual X display (Xvfb, software GL), beside the floor program (play: a block moved every 10 ms, presented through GL; idle: every 100 ms)"
  ratio_row "playing, CPU (as it chooses to present)" "$default" "<= 0.3 x the floor"
  ratio_row "playing, CPU, through the GL renderer" "$gl" "(both ways measured)"
  ratio_row "playing, CPU, through the window surface" "$surface" "(both ways measured)"
  ratio_row "attract screen, CPU" "$idle" "<= 1.0 x the idle floor"
  local m o fm fo
  read -r _ _ _ _ m o fm fo <<<"$idle"
  row "attract screen, wake-ups/s: main thread" "$m" "/s" "%s" "floor: $fm" "only when a timer is due"
  row "attract screen, wake-ups/s: other threads" "$o" "/s" "%s" "floor: $fo" "(none while silent)"
  local gxs fxs
  read -r _ _ gxs fxs _ <<<"$default"
  row "playing, the X server's CPU" "$gxs" "%" "%s" "floor's X server: $fxs %" ""

  if [ -s "$timing" ]; then
    local value
    value() { awk -v k="$1" '$1 == k {print $2}' "$timing"; }
    header "game ticks in ${play_seconds} s of play (the default run above)"
    row "lateness, median" "$(value lateness_p50_us | awk '{print $1 / 1000}')" "ms" "%s" "" "<= 0.1 ms (idle machine)"
    row "lateness, 99th percentile" "$(value lateness_p99_us | awk '{print $1 / 1000}')" "ms" "%s" \
      "worst $(value lateness_max_us | awk '{print $1 / 1000}') ms" "<= 2 ms (idle machine)"
    row "game ticks a second while the tick runs" "$(value ticks_per_second)" "/s" "%.1f" \
      "$(value game_ticks) ticks, $(value ticks_let_go) let go" "100.0"
  else
    echo "  (the game wrote no timing record: $(head -c 300 "$work/game.err"))"
  fi
}

# ----------------------------------------------------------------- start-up

section_startup() {
  need_tools && build_tools || return
  local x_pid x_display
  read -r x_pid x_display <<<"$(start_x)"
  children+=("$x_pid")
  local i game=() floor=()
  for ((i = 0; i < 2 * runs; i++)); do
    game+=("$(time_us env DISPLAY="$x_display" SDL_AUDIODRIVER=dummy GULPO_NO_MESSAGE_BOX=1 \
      LD_PRELOAD="$work/first_frame.so" FIRST_FRAME_SKIP="${GULPO_FIRST_FRAME_SKIP:-0}" "$bin/gulpo")")
    floor+=("$(time_us env DISPLAY="$x_display" LD_PRELOAD="$work/first_frame.so" "$work/sdl-floor" 1 play)")
  done
  kill "$x_pid" 2>/dev/null
  wait "$x_pid" 2>/dev/null
  local g f
  g=$(printf '%s\n' "${game[@]}" | awk '{print $1 / 1000}' | stats)
  f=$(printf '%s\n' "${floor[@]}" | awk '{print $1 / 1000}' | stats)
  header "start-up to the first frame in a virtual X display ($((2 * runs)) launches each, taking turns; the floor waits its 10 ms period first)"
  row "launch to the first frame" "$g" "ms" "%.0f" \
    "$(awk -v g="${g%% *}" -v f="${f%% *}" 'BEGIN {printf "floor %.0f ms (%.2f x)", f, g / f}')" "<= 1.1 x the floor"
}

# ------------------------------------------------------------------- replay

# Four games of 30 s, each left alone: Gulpo is caught again and again, and
# each catch's waiting sound holds the game its whole 1.49 s.
replay_script() {
  awk 'BEGIN { for (i = 0; i < 1200; i++) { if (i % 300 == 0) { print "key I"; print "key 1" } print "hold 1490"; print "wait 100" } print "dump" }'
}

# Launch to the end of a replay (its trace put in place), in microseconds:
# DISPLAY SCRIPT.
replay_us() {
  rm -f "$work/replay.trace"
  local t0 t1 pid
  t0=$(now_us)
  env DISPLAY="$1" SDL_AUDIODRIVER=dummy GULPO_NO_MESSAGE_BOX=1 \
    "$bin/gulpo" --replay "$2" --replay-speed 8 --trace "$work/replay.trace" >/dev/null 2>&1 &
  pid=$!
  while [ ! -e "$work/replay.trace" ] && kill -0 "$pid" 2>/dev/null; do sleep 0.005; done
  t1=$(now_us)
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  echo $((t1 - t0))
}

section_replay() {
  command -v Xvfb >/dev/null 2>&1 || { echo "perf.sh: Xvfb is not installed"; return; }
  [ -x "$bin/gulpo" ] && [ -x "$bin/gulpo-sim" ] || { echo "perf.sh: gulpo or gulpo-sim is not built"; return; }
  replay_script >"$work/replay.script"
  echo dump >"$work/empty.script"
  # The game's time the script covers: its last line's clock.
  local game_ms
  game_ms=$("$bin/gulpo-sim" "$work/replay.script" | tail -n 1 | sed 's/^{"ev":"state","t":\([0-9]*\),.*/\1/')
  local x_pid x_display
  read -r x_pid x_display <<<"$(start_x)"
  children+=("$x_pid")
  # Each replay beside one of a script that ends at once: the start-up, left out.
  local i paces=() whole empty
  for ((i = 0; i < runs; i++)); do
    empty=$(replay_us "$x_display" "$work/empty.script")
    whole=$(replay_us "$x_display" "$work/replay.script")
    paces+=("$(awk -v g="$game_ms" -v us=$((whole - empty)) 'BEGIN {printf "%.2f", g * 1000 / us}')")
  done
  kill "$x_pid" 2>/dev/null
  wait "$x_pid" 2>/dev/null
  header "a replay in the window at --replay-speed 8 ($runs runs of a ${game_ms} ms recording, $("$bin/gulpo-sim" "$work/replay.script" | grep -c '"killed"') catches)"
  row "pace reached, times the real clock" "$(printf '%s\n' "${paces[@]}" | stats)" "x" "%.2f" "asked 8 x" "8 x within 10 %"
}

# ---------------------------------------------------------------- a large script

# The largest script there may be: 64 MiB of one-millisecond waits.
big_script() {
  awk 'BEGIN { print "key I"; print "key 1"; for (i = 0; i < 9586978; i++) print "wait 1" }'
}

# The peak resident memory of a process, in kB, as it last stood.
peak_kb() { awk '/^VmHWM:/ {print $2}' "/proc/$1/status" 2>/dev/null; }

# The window replaying the largest script, up to the moment its window
# shows, beside gulpo-sim playing it whole: the peak memory of each, and
# how long the window took to show.
section_bigscript() {
  command -v Xvfb >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1 ||
    { echo "perf.sh: Xvfb or xdotool is not installed"; return; }
  [ -x "$bin/gulpo" ] && [ -x "$bin/gulpo-sim" ] || { echo "perf.sh: gulpo or gulpo-sim is not built"; return; }
  big_script >"$work/big.script"
  local x_pid x_display pid t0 t1 window_kb="" sim_kb="" kb i
  read -r x_pid x_display <<<"$(start_x)"
  children+=("$x_pid")
  t0=$(now_us)
  env DISPLAY="$x_display" SDL_AUDIODRIVER=dummy GULPO_NO_MESSAGE_BOX=1 "$bin/gulpo" --replay "$work/big.script" \
    >/dev/null 2>&1 &
  pid=$!
  for ((i = 0; i < 1200; i++)); do
    DISPLAY="$x_display" xdotool search --onlyvisible --pid "$pid" --name '^Gulpo$' >/dev/null 2>&1 && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  t1=$(now_us)
  window_kb=$(peak_kb "$pid")
  kill "$pid" "$x_pid" 2>/dev/null
  wait "$pid" "$x_pid" 2>/dev/null
  "$bin/gulpo-sim" "$work/big.script" >/dev/null 2>&1 &
  pid=$!
  while kb=$(peak_kb "$pid") && [ -n "$kb" ]; do
    sim_kb=$kb
    sleep 0.05
  done
  wait "$pid" 2>/dev/null
  header "the largest script ($(awk -v b="$(stat -c %s "$work/big.script")" 'BEGIN {printf "%.0f", b / 1048576}') MiB, $(wc -l <"$work/big.script") lines)"
  local w=${window_kb:--} s=${sim_kb:--}
  row "peak memory, replayed in the window" "$(awk -v k="$w" 'BEGIN {print (k == "-") ? "- - -" : k / 1024 " " k / 1024 " " k / 1024}')" \
    "MB" "%.0f" "gulpo-sim playing it: $(awk -v k="$s" 'BEGIN {printf (k == "-") ? "-" : "%.0f MB", k / 1024}')" \
    "<= gulpo-sim's"
  row "until the window shows" "$(awk -v a="$t0" -v b="$t1" 'BEGIN {x = (b - a) / 1e6; print x, x, x}')" "s" "%.1f" "" ""
}

# --------------------------------------------------------------------- page

# The page's main-thread time over the floor page's, per size and mode, from
# page_bench.mjs's lines "SIZE MODE PAGE_S FLOOR_S INTERVAL_S".
page_row() {
  local lines=$1 size=$2 mode=$3 name=$4 goal=$5
  local ratios shares
  ratios=$(awk -v s="$size" -v m="$mode" '$1 == s && $2 == m && $4 > 0 {printf "%.3f\n", $3 / $4}' "$lines" | stats)
  shares=$(awk -v s="$size" -v m="$mode" '$1 == s && $2 == m {p += $3 / $5; f += $4 / $5; n++}
    END {if (n) printf "page %.1f %% / floor %.1f %% of the main thread", 100 * p / n, 100 * f / n}' "$lines")
  row "$name" "$ratios" "x" "%.2f" "$shares" "$goal"
}

section_page() {
  local web=${GULPO_WEB_DIR:-$here/build-web} chromium=${GULPO_CHROMIUM:-/usr/bin/chromium}
  if [ ! -f "$web/index.html" ]; then
    echo; echo "== the page: no page in $web (make web builds it)"; return
  fi
  command -v node >/dev/null 2>&1 && [ -x "$chromium" ] ||
    { echo; echo "== the page: node or $chromium is missing (make deps)"; return; }
  local lines=$work/page.lines
  node "$here/bench/page_bench.mjs" --web "$web" --chromium "$chromium" --runs "$runs" \
    --play-seconds $((play_seconds / 3)) --idle-seconds $((idle_seconds / 2)) >"$lines" 2>"$work/page.err" ||
    echo "perf.sh: the page's benchmark failed: $(head -c 600 "$work/page.err")" >&2
  header "the page in headless Chromium (software compositing), main-thread time beside the floor page's, same run"
  local size label
  for size in whole desktop phone; do
    case $size in
      whole) label="1400 x 1250 (whole steps)" ;;
      desktop) label="1280 x 800" ;;
      phone) label="phone 412 x 915 at 2.625" ;;
    esac
    page_row "$lines" "$size" play "$label, playing" "<= 1.0 x the floor page"
    page_row "$lines" "$size" idle "$label, attract screen" "<= 1.0 x the idle floor page"
  done
  grep '^#' "$lines" | sort -u | sed 's/^# /  /'
}

echo "Gulpo speed figures, $(date '+%Y-%m-%d %H:%M'), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
for s in sim tick verify window startup replay page; do
  wanted "$s" && "section_$s"
done
wanted bigscript && section_bigscript
echo
