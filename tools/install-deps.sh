#!/usr/bin/env bash
# Installs the Debian packages Gulpo needs to build, test and run, and only
# the ones that are missing. Safe to run again: it does nothing when all is there.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libsdl2-dev libsdl2-mixer-dev libfreetype-dev
  fonts-wine
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool x11-utils strace
  # The window tests' window manager (fullscreen, dragging), their
  # screenshots, and the checkers of the menu entry and the AppStream file.
  openbox imagemagick desktop-file-utils appstream
)
# `install-deps.sh fuzz`: also the compiler and runtime of the fuzzers.
if [ "${1:-}" = fuzz ]; then
  packages+=(clang libclang-rt-dev)
fi
# `install-deps.sh web`: also the WebAssembly compiler (its JavaScript
# optimiser needs node-acorn), gzip for the page's files, and the browser,
# Node and Python that the browser test and `make web-serve` use.
if [ "${1:-}" = web ]; then
  packages+=(emscripten node-acorn gzip chromium nodejs python3)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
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
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
