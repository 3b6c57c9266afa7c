#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the sample disc need,
# only when one is missing. Sourced by ./run and ./test.
set -euo pipefail

VOSK_PACKAGES=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev lld
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libiso9660-dev xorriso libpng-dev zlib1g-dev
  xvfb imagemagick libfreetype-dev fonts-dejavu-core
  libavcodec-dev libavutil-dev libavformat-dev libswscale-dev libx264-164
  libosmesa6-dev
  libassimp-dev libxxhash-dev libstb-dev python3
)

vosk_install_deps() {
  local missing=()
  for p in "${VOSK_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
