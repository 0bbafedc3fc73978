#!/usr/bin/env bash
# The manual pages against the programs they describe: every option that a
# program's --help names, and every key of the game's, shows on its page as
# `man -l` renders it.
#   check_man.sh PAGES_FOLDER GULPO GULPO_SIM
set -u
pages=$1 gulpo=$2 sim=$3
. "$(dirname "$0")/../lib.sh"
need man col
make_work
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

# The page as a reader sees it: wide lines, so no option is broken across two.
render() { MANWIDTH=250 MAN_KEEP_FORMATTING=0 man -l "$1" 2>"$work/man.err" | col -bx; }

# Every --option a help text names (the usage lines' and the options' own).
options_of() { grep -oE -- '(^|[][ ,|(])--[a-z][a-z-]*' | grep -oE -- '--[a-z][a-z-]*' | sort -u; }

for program in "$gulpo" "$sim"; do
  name=$(basename "$program")
  page="$pages/$name.6"
  [ -f "$page" ] || { flunk "$name: no page $page (the gulpo-docs target makes it)"; continue; }
  "$program" --help >"$work/$name.help" || { flunk "$name: --help failed"; continue; }
  render "$page" >"$work/$name.page"
  [ -s "$work/$name.page" ] || { flunk "$name: man -l shows nothing: $(cat "$work/man.err")"; continue; }
  count=0
  while IFS= read -r option; do
    count=$((count + 1))
    grep -qF -- "$option" "$work/$name.page" || flunk "$name: $option is in --help but not on the page"
  done < <(options_of <"$work/$name.help")
  [ "$count" -gt 0 ] || flunk "$name: no option found in --help"
  grep -q '^NAME' "$work/$name.page" && grep -q '^SYNOPSIS\|^DESCRIPTION' "$work/$name.page" ||
    flunk "$name: the page lacks its NAME or DESCRIPTION"
  echo "ok: $name: $count options of --help on the page"
done

# The game's keys: each one the Keys part of --help lists (the first word of
# each way to press it) is in the page's KEYS section.
if [ -s "$work/gulpo.page" ]; then
  keys=$(sed -n '/^KEYS$/,/^[A-Z]/p' "$work/gulpo.page")
  [ -n "$keys" ] || flunk "gulpo: the page has no KEYS section"
  listed=$(awk '/^Keys:$/ {on = 1; next}
                on && /^[^ ]/ {exit}
                on && /^  [^ ]/ {sub(/^  /, ""); split($0, f, /   +/); n = split(f[1], k, /, /)
                                 for (i = 1; i <= n; i++) {split(k[i], w, / /); print w[1]}}' "$work/gulpo.help")
  [ -n "$listed" ] || flunk "gulpo: no key found in --help"
  for key in $listed; do
    grep -qwF -- "$key" <<<"$keys" || flunk "gulpo: the key $key is in --help but not in the page's KEYS"
  done
  echo "ok: gulpo: the keys $(echo $listed) are in the page's KEYS"
  before=$failures
  # Each list once: help2man turns --help's own lists into sections too,
  # beside the page's fuller ones.
  for list in keys files; do
    count=$(grep -ciE "^ *$list:?\$" "$work/gulpo.page")
    [ "$count" -eq 1 ] || flunk "gulpo: the $list are listed $count times, not once"
  done
  # Every file --help lists is in the page's FILES, once.
  files=$(sed -n '/^FILES$/,/^[A-Z]/p' "$work/gulpo.page")
  listed=$(awk '/^Files:$/ {on = 1; next} on && /^[^ ]/ {exit} on && /^  [^ ]/ {print $1}' "$work/gulpo.help")
  [ -n "$listed" ] || flunk "gulpo: no file found in --help"
  for file in $listed; do
    count=$(awk -v f="$file" '{sub(/^ +/, "")} index($0, f) == 1' <<<"$files" | wc -l)
    [ "$count" -eq 1 ] || flunk "gulpo: the file $file is in the page's FILES $count times, not once"
  done
  [ "$failures" -eq "$before" ] && echo "ok: gulpo: the keys and the files listed once; the files $(echo $listed) are in the page's FILES"
fi

echo "$failures failed"
[ "$failures" -eq 0 ]
