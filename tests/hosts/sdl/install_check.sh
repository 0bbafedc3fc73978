#!/usr/bin/env bash
# Installs the built game into a scratch root, as `make install DESTDIR=...`
# would, checks the installed tree's layout and the menu and AppStream files,
# then runs the installed game in a virtual X display to show it finds its
# pictures and sounds in PREFIX/share/gulpo.
#
#   install_check.sh BUILD_DIR SOURCE_DIR
#
# Exits 77 (skipped) when a tool it needs is not installed.
set -u

build=${1:?build folder}
source=${2:?source folder}
prefix=/opt/gulpo-install-test
. "$(dirname "$0")/../../lib.sh"
# The game reads and writes its settings and hi score under the home
# folder: this run gets one of its own.
sandbox_home
root="$work/root$prefix"

need cmake
DESTDIR="$work/root" cmake --install "$build" --prefix "$prefix" >"$work/log" 2>&1 ||
  { cat "$work/log"; fail "cmake --install failed"; }
# DESTDIR stages: nothing may land in the real prefix.
[ -e "$prefix" ] && fail "$prefix was written outside DESTDIR"

id=io.github.gulpo.Gulpo
for exe in bin/gulpo bin/gulpo-sim; do
  [ -x "$root/$exe" ] || fail "$exe is not installed (or not executable)"
done
for file in "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml" \
            "share/icons/hicolor/64x64/apps/$id.png" share/doc/gulpo/copyright share/doc/gulpo/changelog.gz \
            share/man/man6/gulpo.6.gz share/man/man6/gulpo-sim.6.gz; do
  [ -f "$root/$file" ] || fail "$file is not installed"
done
# Every picture and sound the game ships and the labels' baked glyphs, and
# nothing of them beside the executable, where the game would not look once
# installed.
expected=$( (cd "$source/assets" && ls -1 -- *.bmp *.wav; echo tahoma.glyphs) | sort)
installed=$(cd "$root/share/gulpo" && ls -1 | sort)
[ "$expected" = "$installed" ] ||
  fail "share/gulpo holds $(echo $installed), not $(echo $expected)"
stray=$(find "$root/bin" -type f ! -name gulpo ! -name gulpo-sim ! -name gulpo-board)
[ -z "$stray" ] && echo "ok: the layout" || fail "stray files in bin: $stray"
# The hi-score board comes where its libraries were there to build it, with
# its page and its systemd unit (installed, not enabled), which starts it.
if [ -e "$root/bin/gulpo-board" ]; then
  [ -f "$root/share/man/man6/gulpo-board.6.gz" ] || fail "gulpo-board's manual page is not installed"
  unit="$root/lib/systemd/system/gulpo-board.service"
  grep -qx "ExecStart=$prefix/bin/gulpo-board serve .*" "$unit" 2>/dev/null ||
    fail "the board's unit is missing or does not start $prefix/bin/gulpo-board"
  echo "ok: gulpo-board, its manual page and its unit"
fi

grep -qx "Exec=gulpo" "$root/share/applications/$id.desktop" || fail "the menu entry does not start gulpo"
grep -qx "Icon=$id" "$root/share/applications/$id.desktop" || fail "the menu entry names another icon"
if command -v desktop-file-validate >/dev/null 2>&1; then
  desktop-file-validate "$root/share/applications/$id.desktop" || fail "desktop-file-validate"
  echo "ok: desktop-file-validate"
else
  echo "note: desktop-file-validate is not installed (desktop-file-utils); the menu entry is not validated"
fi
if command -v appstreamcli >/dev/null 2>&1; then
  appstreamcli validate --no-net "$root/share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"
  echo "ok: appstreamcli validate"
else
  echo "note: appstreamcli is not installed (appstream); the metainfo is not validated"
fi
if command -v file >/dev/null 2>&1; then
  file "$root/share/icons/hicolor/64x64/apps/$id.png" | grep -q "PNG image data, 64 x 64" ||
    fail "the icon is not a 64 x 64 PNG"
fi

# The installed game: its window opens, so it found every file, and Esc ends it.
bash "$(dirname "$0")/window_smoke.sh" window "$root/bin/gulpo" || exit $?
echo "PASS: installed under DESTDIR with the expected layout; the installed game runs"
