#!/usr/bin/env bash
# Builds the web version (scripts/web.sh --build-only) and runs its browser tests in
# Debian's chromium, headless, with SwiftShader's WebGL 2 (web/tests, node's runner).
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS="${JOBS:-4}" ./scripts/web.sh --build-only
cd web/tests
exec node --test --test-concurrency=1
