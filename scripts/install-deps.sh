#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the tools need, and any
# further packages named on the command line (scripts/package.sh adds lintian).
# Idempotent: when everything is present it only runs dpkg-query and exits.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git
  libsdl2-dev libepoxy-dev libimgui-dev libbullet-dev libopenal-dev
  libglm-dev nlohmann-json3-dev libsqlite3-dev sqlite3 libcli11-dev
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev ffmpeg
  libstb-dev libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth libgl1-mesa-dri libglx-mesa0 mesa-utils
  fonts-dejavu-core clang libclang-rt-14-dev valgrind time
  "$@"
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
