#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer (LeakSanitizer
# included) into build-asan/ and runs the whole test suite there, then the autoplay of
# missions 1, 5 and 7 and the menu/gameplay soak. Any finding fails the run.
#   scripts/test-sanitize.sh            (ASAN_BUILD_DIR=build-asan JOBS=$(nproc) by default)
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
BUILD_DIR="${ASAN_BUILD_DIR:-build-asan}"
JOBS="${JOBS:-$(nproc)}"
# -O1 keeps the sanitized tests quick without hiding the stack traces.
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTC_SANITIZE=ON -DTC_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DCMAKE_C_FLAGS_DEBUG="-g -O1" >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS"

SUPP="$PWD/tests/fixtures/reliability/lsan.supp"
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=0:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:verify_asan_link_order=0"
export LSAN_OPTIONS="suppressions=$SUPP:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

XVFB_PID=""
TMP="$(mktemp -d)"
cleanup() {
  if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null || true; fi
  rm -rf "$TMP"
}
trap cleanup EXIT
. scripts/private-display.sh 141 190

# Mesa's software GL driver is dlopen()ed with the first context and unloaded when the
# display closes, before LeakSanitizer looks at the heap. The driver's own caches then
# lose the only pointers to them, and their blocks come out as leaks from an "<unknown
# module>" that no suppression can name. Loading the driver up front pins it for the
# whole process: its caches stay reachable, and anything it really loses is reported
# under its own file name (see lsan.supp). Nothing of the game is exempted by this.
# verify_asan_link_order=0 above lets the driver come before the sanitizer runtime in
# the list of preloaded libraries; it defines none of the functions the runtime wraps.
GL_DRIVER=""
for d in "/usr/lib/$(gcc -print-multiarch 2>/dev/null)/dri" /usr/lib64/dri /usr/lib/dri; do
  if [ -f "$d/swrast_dri.so" ]; then GL_DRIVER="$d/swrast_dri.so"; break; fi
done
if [ -n "$GL_DRIVER" ]; then
  export LD_PRELOAD="$GL_DRIVER${LD_PRELOAD:+:$LD_PRELOAD}"
else
  echo "note: no swrast_dri.so found; leak reports from an unloaded GL driver may follow"
fi

ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" ${CTEST_ARGS:-}

# The autoplay driver plays missions 1, 5 and 7 under the sanitizers once it exists.
if [ -f app/autoplay/Autoplay.h ]; then
  echo "autoplay of missions 1, 5 and 7 (sanitized)"
  "$BUILD_DIR/transport-cadet" --headless --data-dir "$TMP/autoplay" --autoplay 1,5,7
else
  echo "note: the autoplay driver is not built yet; missions 1, 5 and 7 were not played"
fi

# Menu <-> gameplay scene round trips under LeakSanitizer. A leak of one round trip shows
# after the first, so CI runs 100 (about 80 s); the full 500 (SOAK_CYCLES=500, about
# 6.5 min) is in docs/reliability.md.
CYCLES="${SOAK_CYCLES:-100}" ./tests/fixtures/reliability/soak.sh "$BUILD_DIR" leaks
