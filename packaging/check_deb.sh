#!/usr/bin/env bash
# Checks a built gulpo_VERSION_ARCH.deb: lintian finds no error, the files lie
# where Debian keeps a game's, and the game unpacked in a scratch root (as
# `dpkg -x` does, nothing installed on this system) finds its files and
# opens its window in a virtual display.
#
#   check_deb.sh PACKAGE.deb
set -u

deb=${1:?the .deb to check}
. "$(dirname "$0")/../tests/lib.sh"
[ -f "$deb" ] || fail "no package $deb"
make_work

name=$(basename "$deb")
version=$(dpkg-deb -f "$deb" Version)
arch=$(dpkg-deb -f "$deb" Architecture)
[ "$name" = "gulpo_${version}_${arch}.deb" ] || fail "the package is named $name, not gulpo_${version}_${arch}.deb"
echo "== $name"
dpkg-deb -f "$deb" Package Version Architecture Section Depends Installed-Size

echo "== lintian"
lintian --fail-on error --display-info "$deb" >"$work/lintian" 2>&1
status=$?
cat "$work/lintian"
[ "$status" -eq 0 ] || fail "lintian reports errors"
echo "ok: lintian finds no error"

echo "== files"
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' | grep -v '/$' | sort >"$work/files"
for want in /usr/games/gulpo /usr/games/gulpo-sim /usr/share/games/gulpo/level1.bmp \
            /usr/share/games/gulpo/killed.wav /usr/share/applications/io.github.gulpo.Gulpo.desktop \
            /usr/share/metainfo/io.github.gulpo.Gulpo.metainfo.xml \
            /usr/share/icons/hicolor/64x64/apps/io.github.gulpo.Gulpo.png \
            /usr/share/doc/gulpo/copyright /usr/share/man/man6/gulpo.6.gz \
            /usr/games/gulpo-board /usr/share/man/man6/gulpo-board.6.gz /lib/systemd/system/gulpo-board.service; do
  grep -qx "$want" "$work/files" || fail "$want is not in the package"
done
stray=$(grep -v -e '^/usr/games/' -e '^/usr/share/' -e '^/lib/systemd/system/gulpo-board.service$' "$work/files")
[ -z "$stray" ] || fail "files outside /usr/games and /usr/share (and the board's unit): $stray"
echo "ok: $(wc -l <"$work/files") files, all under /usr/games and /usr/share, and the board's unit"
grep -q '^ExecStart=/usr/games/gulpo-board serve' "$work/root/lib/systemd/system/gulpo-board.service" 2>/dev/null ||
  dpkg-deb --fsys-tarfile "$deb" | tar -xO ./lib/systemd/system/gulpo-board.service | grep -q '^ExecStart=/usr/games/gulpo-board serve' ||
  fail "the board's unit does not start /usr/games/gulpo-board"

echo "== the game, unpacked in a scratch root"
dpkg -x "$deb" "$work/root"
bash "$(dirname "$0")/../tests/hosts/sdl/window_smoke.sh" window "$work/root/usr/games/gulpo" ||
  fail "the unpacked game did not run"
echo "PASS: $name"
