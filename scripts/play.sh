#!/usr/bin/env bash
# Builds the game and runs it: a window when there is a display, otherwise the
# headless autoplay demo of all eleven missions. Extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
BUILD_DIR="${BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)" --target transport-cadet
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$BUILD_DIR/transport-cadet" "$@"
fi
echo "No display found: running the headless autoplay demo of all eleven missions."
echo "To play, run this command again from a desktop session (or with DISPLAY set)."
# The demo keeps its progress in a folder of its own: a player's saves are never touched.
DEMO_DATA="$(mktemp -d)"
trap 'rm -rf "$DEMO_DATA"' EXIT
"$BUILD_DIR/transport-cadet" --headless --autoplay 1-11 --data-dir "$DEMO_DATA" "$@"
