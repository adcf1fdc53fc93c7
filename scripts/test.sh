#!/usr/bin/env bash
# Builds everything and runs the whole test suite (CTest). Installs what is missing
# first. Render tests need a display: without one, a private Xvfb is started.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
BUILD_DIR="${BUILD_DIR:-build}"
JOBS="${JOBS:-$(nproc)}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" ${CMAKE_ARGS:-} >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS"
# The include layering: what the include paths enforce, probed, and the library headers.
./scripts/check-layers.sh "$BUILD_DIR"

XVFB_PID=""
cleanup() { if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null || true; fi; }
trap cleanup EXIT
. scripts/private-display.sh 90 140

ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" ${CTEST_ARGS:-}
if [ -x "$BUILD_DIR/scenecheck" ]; then
  "$BUILD_DIR/scenecheck" content
fi
