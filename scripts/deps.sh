#!/usr/bin/env bash
# Installs the Debian packages the build needs; quiet and quick when they are already there.
set -euo pipefail
pkgs=(build-essential cmake ninja-build ccache mold universal-ctags googletest libgtest-dev libgmock-dev libbenchmark-dev
      clang libclang-rt-14-dev liblzo2-dev libjpeg62-turbo-dev
      pkg-config python3 libx11-dev libsdl2-dev libfreetype-dev libepoxy-dev libegl-dev libegl-mesa0 libgl1-mesa-dri libpng-dev xvfb xauth xdotool imagemagick
      espeak-ng libpocketsphinx-dev pocketsphinx-en-us libgumbo-dev)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get -o DPkg::Lock::Timeout=600 update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
