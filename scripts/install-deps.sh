#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only when some are missing.
# With --bench it also installs the reference tools the benchmarks compare against.
set -euo pipefail

packages=(cmake g++ make qt6-base-dev libgtest-dev libgmock-dev libbenchmark-dev fonts-crosextra-carlito)
# Used by the tests only: text extraction from the manual, the desktop entry's and the AppStream file's
# validators, dpkg-shlibdeps for the Debian package's dependencies, and a headless Wayland compositor with
# Qt's Wayland platform for the Wayland session test.
packages+=(poppler-utils desktop-file-utils appstream dpkg-dev weston qt6-wayland)
if [[ "${1:-}" == "--bench" ]]; then
  packages+=(libjpeg-turbo-progs giflib-tools imagemagick)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
