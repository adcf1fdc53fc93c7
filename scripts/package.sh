#!/usr/bin/env bash
# Builds the Debian package (build-package/transport-cadet_<version>_<arch>.deb) with
# CPack from a build that knows nothing of this source tree, checks it with lintian
# (no errors allowed) and runs tests/package/check.sh on it: its file list, and the
# unpacked tree playing mission 1 headless from another folder without --content.
#   scripts/package.sh            (PACKAGE_BUILD_DIR=build-package JOBS=$(nproc))
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh lintian dpkg-dev
BUILD_DIR="${PACKAGE_BUILD_DIR:-build-package}"
JOBS="${JOBS:-$(nproc)}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DTC_SOURCE_CONTENT=OFF -DTC_BUILD_TESTS=OFF -DTC_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS"
rm -f "$BUILD_DIR"/transport-cadet_*.deb
(cd "$BUILD_DIR" && cpack -G DEB >/dev/null)
deb="$(ls "$BUILD_DIR"/transport-cadet_*.deb)"
echo "built $deb"
dpkg-deb --field "$deb" Package Version Architecture Depends Recommends Installed-Size
echo "lintian:"
lintian --fail-on error --display-level ">=info" "$deb"
./tests/package/check.sh "$deb"
