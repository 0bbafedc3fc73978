#!/usr/bin/env bash
# Installs the Debian packages Gulpo needs, and only the ones that are
# missing. Safe to run again: it does nothing when all is there.
#
#   install-deps.sh [GROUP...]
#
# Always what building and running the game need; each GROUP adds its own:
#   board  what gulpo-board builds with: its web server, JSON and database
#          libraries (make board; make test adds it, as the tests build it)
#   test   the test framework and the tools of the window and reliability
#          tests, and the board's tests' PostgreSQL server (make test)
#   bench  the benchmark library (make bench)
#   fuzz   the fuzzers' compiler and runtime (make fuzz)
#   deb    the package checker and the tools that start the packaged game
#          in a virtual display (make deb)
#   web    the WebAssembly compiler and the browser of the page's test
#          (make web, and make test)
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libsdl2-dev libsdl2-mixer-dev libfreetype-dev libfontconfig-dev libx11-dev
  fonts-wine
  # The manual pages are made from the programs' --help at build time.
  help2man
)
for group in "$@"; do
  case "$group" in
    test)
      packages+=(libgtest-dev libgmock-dev
                 xvfb xdotool x11-utils strace
                 # The window tests' window manager (fullscreen, dragging), their
                 # screenshots, and the checkers of the menu entry and the AppStream file.
                 openbox imagemagick desktop-file-utils appstream
                 # The board's store tests start a PostgreSQL server of their own.
                 postgresql) ;;
    board) packages+=(libcpp-httplib-dev nlohmann-json3-dev libsqlite3-dev libpq-dev libssl-dev) ;;
    bench) packages+=(libbenchmark-dev) ;;
    fuzz) packages+=(clang libclang-rt-dev) ;;
    deb) packages+=(dpkg-dev lintian xvfb xdotool x11-utils) ;;
    # The WebAssembly compiler (its JavaScript optimiser needs node-acorn),
    # gzip for the page's files, and the browser, Node and Python that the
    # browser test and `make web-serve` use.
    web) packages+=(emscripten node-acorn gzip chromium nodejs python3) ;;
    *) echo "install-deps.sh: unknown group '$group' (board, test, bench, fuzz, deb or web)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing the missing Debian packages: ${missing[*]}..."
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    sudo="sudo"
  else
    echo "error: need root or sudo to install: ${missing[*]}" >&2
    exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
# The package tool's own chatter (debconf's notes among it) goes to a log,
# shown only when it fails: the one line above says what is going on.
log=$(mktemp "${TMPDIR:-/tmp}/gulpo-install-deps.XXXXXX")
if ! { $sudo apt-get update -qq && $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
  tail -n 30 "$log" >&2
  echo "error: installing ${missing[*]} failed; the package tool's output is in $log" >&2
  exit 1
fi
rm -f "$log"
