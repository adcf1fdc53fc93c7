#!/usr/bin/env bash
# Installs the package on a fresh Debian 12 (a minimal debootstrap chroot in
# build-chroot/, as root, with the network to Debian's mirror) and checks what a player
# meets: apt installs it with its dependencies, the menu entry's Exec line runs the game
# (headless, mission 1 with the autoplay driver, since the chroot has no display),
# the saves land in the player's data folder, and removing the package leaves them.
#   tests/package/fresh-debian.sh build-package/transport-cadet_<version>_<arch>.deb
# Not part of CI: it needs root and downloads a Debian system.
set -euo pipefail
deb="$(realpath "$1")"
cd "$(dirname "$0")/../.."
./scripts/install-deps.sh debootstrap
root="${CHROOT_DIR:-$PWD/build-chroot}"
if [ ! -x "$root/usr/bin/apt-get" ]; then
  rm -rf "$root"
  debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian
fi
cleanup() { umount "$root/proc" 2>/dev/null || true; }
trap cleanup EXIT
mount -t proc proc "$root/proc"
cp "$deb" "$root/tmp/game.deb"
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/local/bin:/usr/bin:/bin:/usr/games HOME=/home/player "$@"; }
in_root apt-get install -y -qq --no-install-recommends /tmp/game.deb
exec_line="$(in_root sh -c "grep '^Exec=' /usr/share/applications/*transport_cadet*.desktop | cut -d= -f2-")"
echo "menu entry runs: $exec_line"
in_root mkdir -p /home/player
in_root sh -c "cd /home/player && $exec_line --headless --autoplay 1" | tail -3
in_root test -f /home/player/.local/share/transport-cadet/prefs.sqlite
sum="$(in_root sha256sum /home/player/.local/share/transport-cadet/prefs.sqlite)"
in_root apt-get remove -y -qq transport-cadet
in_root test ! -e /usr/games/transport-cadet
[ "$(in_root sha256sum /home/player/.local/share/transport-cadet/prefs.sqlite)" = "$sum" ]
echo "fresh Debian 12: installed, played mission 1 from the menu entry's command, removed; the saves stayed"
