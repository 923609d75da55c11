#!/usr/bin/env bash
# Makes sure the Debian packages the build, the tests and the program need
# are installed. Installs what is missing when run as root; otherwise names
# the missing packages and stops.
set -euo pipefail

packages=(build-essential cmake ccache qt6-base-dev qt6-base-dev-tools libgl-dev
          googletest libgtest-dev libgmock-dev
          xvfb xauth x11-utils xdotool imagemagick fonts-noto-cjk
          util-linux mount)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
else
  echo "These Debian packages are missing: ${missing[*]}" >&2
  echo "Install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
