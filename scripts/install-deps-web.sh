#!/usr/bin/env bash
# Installs what the web build and its browser tests need on top of install-deps.sh:
# Debian's emscripten, tcl (SQLite's amalgamation is made with tclsh), dpkg-dev (for
# apt-get source), chromium for the browser tests, and a deb-src entry for the same
# suites as the system's own sources so that the web libraries are built from Debian's
# source packages. Idempotent: when everything is present it only checks and exits.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh

PACKAGES=(emscripten tcl dpkg-dev chromium nodejs npm)
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

missing=()
for p in "${PACKAGES[@]}"; do
  # node and npm may come from elsewhere than Debian; only the command matters.
  case "$p" in nodejs) command -v node >/dev/null && continue ;; npm) command -v npm >/dev/null && continue ;; esac
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

SRC_LIST=/etc/apt/sources.list.d/transport-cadet-src.sources
updated=0
if [ ! -e "$SRC_LIST" ] && ! grep -rqs '^Types:.*deb-src\|^deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  # The same archives and suites as the binary entries, for source packages.
  tmp="$(mktemp)"
  if [ -e /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources >"$tmp"
  elif [ -e /etc/apt/sources.list ]; then
    grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' >"$tmp"
    SRC_LIST=/etc/apt/sources.list.d/transport-cadet-src.list
  fi
  $SUDO install -m 644 "$tmp" "$SRC_LIST"
  rm -f "$tmp"
  echo "added source package entries: $SRC_LIST"
  $SUDO apt-get update -qq
  updated=1
fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  [ $updated -eq 1 ] || $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The browser tests' driver (puppeteer-core drives the installed chromium; it downloads
# no browser of its own). package-lock.json pins it.
if [ ! -d web/tests/node_modules/puppeteer-core ]; then
  (cd web/tests && npm ci --no-audit --no-fund --loglevel=error)
fi
