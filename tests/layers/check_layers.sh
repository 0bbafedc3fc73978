#!/usr/bin/env bash
# The layers only point down: each folder may include its own headers and
# those of the layers beneath it, nothing above; only platform/ sees SDL,
# FreeType or the browser's Emscripten. The build already refuses most
# wrong-way includes (each library sees only what it links); this names the
# rule and catches what slips past, such as a relative path.
#
#   app/  ->  platform/ hosts, replay/  ->  frontend/  ->  game/  ->  view/  ->  platform/host.h
#   (the hosts' shared pieces in platform/ sit on the host contract alone;
#   replay/, the scripts and traces, knows no host)
set -u
root=${1:?usage: check_layers.sh SOURCE_ROOT}
cd "$root" || exit 2

# The project headers a file may include, as extended regular expressions
# over the quoted path.
allowed_for() {
  case $1 in
    platform/host.h)                     echo '^$' ;;
    view/*)                              echo '^(view/|platform/host\.h$)' ;;
    game/*)                              echo '^(game/|view/|platform/host\.h$)' ;;
    frontend/*)                          echo '^(frontend/|game/|view/|platform/host\.h$)' ;;
    replay/*)                            echo '^(replay/|frontend/|game/|view/|platform/host\.h$)' ;;
    platform/sdl_*|platform/headless*|platform/page_*|platform/web_page*)
                                         echo '^(platform/|frontend/|game/|view/)' ;;
    platform/*)                          echo '^platform/(host|files|hiscore_file|settings_file|bmp_decode|wav_info|text_[a-z_]+|glyph[a-z_]*|freetype[a-z_]*|baked_glyphs|pad_keys|web_keys|tick_timing)\.h$' ;;
    app/*)                               echo '^(app/|platform/|replay/|frontend/|game/|view/)' ;;
  esac
}

status=0
complain() {
  echo "$1" >&2
  status=1
}

while IFS= read -r file; do
  allowed=$(allowed_for "$file")
  while IFS= read -r line; do
    [ -n "$line" ] || continue
    num=${line%%:*}
    path=$(sed -E 's/^[^"]*"([^"]*)".*/\1/' <<<"${line#*:}")
    if [[ $path == *..* ]] || ! [[ $path =~ $allowed ]]; then
      complain "$file:$num: includes \"$path\", which is not beneath its layer"
    fi
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file")
  if [[ $file != platform/* ]]; then
    while IFS= read -r line; do
      [ -n "$line" ] && complain "$file:${line%%:*}: only platform/ may include SDL, FreeType or Emscripten"
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<(SDL|ft2build|freetype|emscripten)' "$file")
  fi
done < <(find app platform replay frontend game view -name '*.h' -o -name '*.cpp' | sort)

[ $status -eq 0 ] && echo "every include points down its layers"
exit $status
