#!/usr/bin/env bash
# The rooms only point down: a file may include the headers of its own room
# and of the rooms beneath it, nothing above; only hosts/ sees SDL or the
# browser's Emscripten, only text/ FreeType and fontconfig. The build already
# refuses most wrong-way includes (each library sees only what it links);
# this names the rule and catches what slips past, such as a relative path.
# One pass of awk over every source: well under a second.
set -u
root=${1:?usage: check_layers.sh SOURCE_ROOT}
cd "$root" || exit 2

# Each room and the rooms it may include, bottom to top.
rules='
host/            host/
codec/           codec/ host/
files/           files/ input/ codec/ host/
text/            text/ files/ codec/ host/
input/           input/ host/
view/            view/ host/
game/            game/ view/ host/
frontend/        frontend/ game/ view/ input/ host/
replay/          replay/ frontend/ game/ view/ files/ codec/ host/
board/           board/ replay/ frontend/ game/ view/ files/ codec/ host/
hosts/headless/  hosts/headless/ frontend/ game/ view/ text/ host/
hosts/template/  hosts/template/ frontend/ game/ view/ host/
hosts/web/       hosts/web/ replay/ frontend/ game/ view/ input/ text/ files/ codec/ host/
hosts/sdl/       hosts/sdl/ replay/ frontend/ game/ view/ input/ text/ files/ codec/ host/
app/             app/ board/ hosts/ replay/ frontend/ game/ view/ input/ text/ files/ codec/ host/
'

mapfile -t sources < <(find app board host hosts codec files text input view game frontend replay \
                            \( -name '*.h' -o -name '*.cpp' \) | sort)

awk -v rules="$rules" '
  BEGIN {
    n = split(rules, lines, "\n")
    for (i = 1; i <= n; i++) {
      k = split(lines[i], w, /[ \t]+/)
      if (k < 2) continue
      room[++rooms] = w[1]
      for (j = 2; j <= k; j++) may[w[1], w[j]] = 1
    }
  }
  FNR == 1 {
    mine = ""
    for (r = 1; r <= rooms; r++) {
      if (index(FILENAME, room[r]) == 1 && length(room[r]) > length(mine)) mine = room[r]
    }
  }
  /^[ \t]*#[ \t]*include[ \t]*"/ {
    path = $0
    sub(/^[^"]*"/, "", path)
    sub(/".*$/, "", path)
    ok = 0
    if (path !~ /\.\./) {
      for (r = 1; r <= rooms; r++) {
        if (index(path, room[r]) == 1 && may[mine, room[r]]) ok = 1
      }
      if (index(path, "hosts/") == 1 && may[mine, "hosts/"]) ok = 1
    }
    if (!ok) { printf "%s:%d: includes \"%s\", which is not beneath its room\n", FILENAME, FNR, path > "/dev/stderr"; bad = 1 }
  }
  /^[ \t]*#[ \t]*include[ \t]*<(SDL|emscripten)/ && mine !~ /^hosts\// {
    printf "%s:%d: only hosts/ may include SDL or Emscripten\n", FILENAME, FNR > "/dev/stderr"; bad = 1
  }
  /^[ \t]*#[ \t]*include[ \t]*<(ft2build|freetype|fontconfig)/ && mine != "text/" {
    printf "%s:%d: only text/ may include FreeType or fontconfig\n", FILENAME, FNR > "/dev/stderr"; bad = 1
  }
  END {
    if (bad) exit 1
    print "every include points down its rooms"
  }
' "${sources[@]}"
