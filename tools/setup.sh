#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the screenshots need.
# Idempotent: prints nothing and installs nothing when all is present.
set -euo pipefail

PACKAGES=(
  g++ cmake pkg-config make
  libsdl2-dev libsdl2-ttf-dev libepoxy-dev libbullet-dev
  libsqlite3-dev nlohmann-json3-dev libglm-dev libfontconfig-dev libstb-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-wqy-microhei fonts-dejavu-core
  xvfb xauth libgl1-mesa-dri libegl-mesa0 sox
  # the Debian package: its library dependencies, and the checks of it and its menu entry
  dpkg-dev file desktop-file-utils lintian
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
