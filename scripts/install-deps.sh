#!/usr/bin/env bash
# Installs the Debian packages that building and testing Tallbell needs.
# Safe to run again: packages already present are skipped.
set -euo pipefail

packages=(
  # Linux build and tests
  build-essential cmake ninja-build pkg-config clang libclang-rt-dev
  zlib1g-dev libpng-dev libogg-dev libvorbis-dev libflac-dev
  libfreetype-dev fonts-liberation
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  sox python3
  # Windows cross build and running it
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
  libz-mingw-w64-dev dpkg-dev
  wine wine64 xvfb xauth x11-utils
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq </dev/null >&2
  apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null >&2
fi
