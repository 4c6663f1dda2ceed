#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
set -euo pipefail

PACKAGES=(
  juce-modules-source libcurl4-openssl-dev cmake ninja-build pkg-config ccache
  g++ libgtest-dev libgmock-dev libboost-regex-dev libflac-dev libexpat1-dev
  libpng-dev libjpeg-dev zlib1g-dev libasound2-dev libfreetype-dev libx11-dev
  libxrandr-dev libxinerama-dev libxcursor-dev libxcomposite-dev
  xvfb xauth xdotool x11-utils openbox wmctrl imagemagick fonts-dejavu-core
  python3 python3-pyftpdlib python3-openssl openssl curl sox genisoimage xorriso libcdio-dev libiso9660-dev libburn-dev
  libcdio-paranoia-dev libcdio-cdda-dev libcdio-utils cdrdao
  clang-14 libclang-rt-14-dev flac gdb
  libebur128-dev libcairo2-dev libpango1.0-dev poppler-utils ffmpeg libsoxr-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
