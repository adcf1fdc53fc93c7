#!/usr/bin/env bash
# Builds the web version of the game into build-web/ (the page is build-web/index.html,
# beside transport-cadet.js, .wasm and .data) and serves that folder.
#   scripts/web.sh [--build-only] [--port N] [--host ADDR]
# --host 0.0.0.0 (or the machine's address) lets a phone on the same network open the
# page; the default, 127.0.0.1, is reachable from this machine only.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_ONLY=0
PORT=8080
HOST=127.0.0.1
while [ $# -gt 0 ]; do
  case "$1" in
    --build-only) BUILD_ONLY=1 ;;
    --port) PORT="${2:?--port needs a number}"; shift ;;
    --port=*) PORT="${1#--port=}" ;;
    --host) HOST="${2:?--host needs an address}"; shift ;;
    --host=*) HOST="${1#--host=}" ;;
    -h|--help) sed -n '2,7p' "$0"; exit 0 ;;
    *) echo "web.sh: unknown argument $1 (see --help)" >&2; exit 2 ;;
  esac
  shift
done
case "$PORT" in ''|*[!0-9]*) echo "web.sh: --port wants a number, not \"$PORT\"" >&2; exit 2 ;; esac

./scripts/install-deps-web.sh
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
JOBS="${JOBS:-$(nproc)}"
LIBS="$(JOBS="$JOBS" ./scripts/web-libs.sh | tail -1)"
OUT="${WEB_BUILD_DIR:-build-web}"

emcmake cmake -S . -B "$OUT" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTC_WEB_LIBS="$LIBS" >/dev/null
cmake --build "$OUT" -j "$JOBS" --target transport-cadet

# The page and what it needs beside the game's own files.
cp web/index.html web/page.js web/args.js web/manifest.webmanifest "$OUT/"
for size in 192 512; do
  # The icons are the intro film's title frame, cut square.
  if [ ! -e "$OUT/icon-$size.png" ] || [ content/video/Brenvik.mp4 -nt "$OUT/icon-$size.png" ]; then
    ffmpeg -loglevel error -y -ss 3.5 -i content/video/Brenvik.mp4 -frames:v 1 \
      -vf "crop=360:360:140:0,scale=$size:$size" "$OUT/icon-$size.png"
  fi
done
wasm_size=$(stat -c %s "$OUT/transport-cadet.wasm")
data_size=$(stat -c %s "$OUT/transport-cadet.data")
printf '{"wasm": %d, "data": %d}\n' "$wasm_size" "$data_size" >"$OUT/sizes.json"
for f in transport-cadet.js transport-cadet.wasm transport-cadet.data; do
  if [ ! -e "$OUT/$f.gz" ] || [ "$OUT/$f" -nt "$OUT/$f.gz" ]; then gzip -6 -k -f "$OUT/$f"; fi
done
version="$(cat "$OUT"/transport-cadet.{js,wasm,data} web/index.html web/page.js web/args.js | sha256sum | cut -c1-16)"
sed "s/@VERSION@/$version/" web/sw.js >"$OUT/sw.js"
echo "web build: $OUT/index.html (version $version)"

if [ $BUILD_ONLY -eq 1 ]; then exit 0; fi
if [ "$HOST" != 127.0.0.1 ] && [ "$HOST" != localhost ]; then
  echo "Other devices on this network can open http://<this machine's address>:$PORT/ (browsers keep the"
  echo "offline copy and may refuse full screen and vibration on addresses other than localhost or https)."
fi
exec node web/serve.mjs "$OUT" "$PORT" "$HOST"
