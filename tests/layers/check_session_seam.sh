#!/usr/bin/env bash
# Hosts, apps, replays and the board reach the game only through a Session's
# verbs: no file outside frontend/ calls for a session's parts (the game,
# the driver, the clock, the arrow keys' latch), holds one of them, or
# includes frontend/session_parts.h, which opens them to tests/ and bench/
# alone. Each reach-around is named with its line; the count closes the run.
set -u
root=${1:?usage: check_session_seam.sh SOURCE_ROOT}
cd "$root" || exit 2

mapfile -t sources < <(find app board host hosts codec files text input view game replay \
                            \( -name '*.h' -o -name '*.cpp' \) | sort)

# The parts: called for by their accessors, held by reference or pointer,
# or opened through the header that opens them.
pattern='(\.|->)(game|driver|clock|keys)\(\)|\brun\.(game|driver|clock)\b|\b(Driver|GameClock|KeyLatch)[[:space:]]*[&*]|#[[:space:]]*include[[:space:]]*"frontend/session_parts\.h"'

found=$(grep -nE "$pattern" "${sources[@]}")
if [ -n "$found" ]; then
  printf '%s\n' "$found" | sed 's/$/  <- reaches past the session/' >&2
  echo "$(printf '%s\n' "$found" | wc -l) reach-arounds past the session" >&2
  exit 1
fi
echo "every host reaches the game through the session's verbs"
