#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian machine (run as root, or with sudo
# available). Idempotent: packages already present are not fetched again.
set -euo pipefail

packages=(cmake make g++ clang g++-mingw-w64-i686 googletest libgtest-dev libbenchmark-dev libclang-rt-14-dev
          wine wine32:i386 xvfb xauth fonts-liberation fonts-wine fp-utils libchm-bin hyperfine python3 chromium)

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo_cmd[@]}" dpkg --add-architecture i386
  missing+=(wine32:i386)
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
