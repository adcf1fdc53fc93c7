#!/usr/bin/env bash
# Checks a built Debian package of the game:
#   tests/package/check.sh build-package/transport-cadet_<version>_<arch>.deb
# - its file list: the program in /usr/games, every file of content/ under
#   /usr/share/games/transport-cadet, the menu entry, the icons at every size, the
#   AppStream file, the manual page, copyright and changelog; nothing anywhere else;
# - its dependencies were worked out from the linked libraries (SDL, SQLite, libc ...);
# - the program names no folder of the machine it was built on;
# - the AppStream file validates;
# - unpacked into a folder of its own and started from another folder without
#   --content, it finds its content and completes mission 1 headless with the
#   autoplay driver, keeping its saves in the data folder it is given.
set -euo pipefail
deb="$(realpath "$1")"
src="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }

dpkg-deb -c "$deb" | awk '{print $1, $NF}' | sed 's|\./|/|' > "$work/list"
files="$(awk '$1 !~ /^d/ {print $2}' "$work/list" | sort)"

want=(
  /usr/games/transport-cadet
  /usr/share/applications/example.transport_cadet.TransportCadet.desktop
  /usr/share/metainfo/example.transport_cadet.TransportCadet.metainfo.xml
  /usr/share/man/man6/transport-cadet.6.gz
  /usr/share/doc/transport-cadet/copyright
  /usr/share/doc/transport-cadet/changelog.gz
)
for s in 16 22 24 32 48 64 128 256 512; do want+=("/usr/share/icons/hicolor/${s}x${s}/apps/transport-cadet.png"); done
while IFS= read -r f; do want+=("/usr/share/games/transport-cadet/${f#content/}"); done < <(cd "$src" && git ls-files content)
for w in "${want[@]}"; do grep -qxF "$w" <<<"$files" || bad "missing $w"; done
extra="$(comm -13 <(printf '%s\n' "${want[@]}" | sort) <(echo "$files"))"
[ -z "$extra" ] || bad "files nobody asked for: $extra"
grep -q '^-rwxr-xr-x /usr/games/transport-cadet$' "$work/list" || bad "/usr/games/transport-cadet is not mode 755"
echo "file list: ${#want[@]} files checked"

depends="$(dpkg-deb -f "$deb" Depends)"
for lib in libc6 libsdl2-2.0-0 libsqlite3-0 libopenal1 libepoxy0 fonts-dejavu-core; do
  grep -q "\b$lib\b" <<<"$depends" || bad "Depends lacks $lib: $depends"
done
echo "depends: $depends"

dpkg-deb -x "$deb" "$work/root"
if strings "$work/root/usr/games/transport-cadet" | grep -qF "$src"; then
  bad "the program names the source tree $src"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net --explain "$work/root/usr/share/metainfo/example.transport_cadet.TransportCadet.metainfo.xml" \
    > "$work/appstream.txt" 2>&1 || { cat "$work/appstream.txt"; bad "AppStream file does not validate"; }
fi

mkdir -p "$work/elsewhere"
cd "$work/elsewhere"
if ! "$work/root/usr/games/transport-cadet" --headless --autoplay 1 --data-dir "$work/data" > "$work/play.txt" 2>&1; then
  tail -20 "$work/play.txt"
  bad "the unpacked game did not complete mission 1"
fi
grep -E "^ *1 " "$work/play.txt" | head -3 || true
[ -f "$work/data/prefs.sqlite" ] || bad "no saves in the data folder"
[ "$fail" = 0 ] && echo "package checks passed"
exit $fail
