#!/usr/bin/env bash
# Installs everything the build and the tests need on a fresh Debian 12 machine.
# Safe to run again: apt skips what is installed, npm ci only runs when the lock changed.
set -euo pipefail
cd "$(dirname "$0")/.."

APT_PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools qt6-websockets-dev qt6-svg-dev libqt6svg6 qt6-l10n-tools
  libcmark-gfm-dev libcmark-gfm-extensions-dev nlohmann-json3-dev
  libpulse-dev libx11-dev libxtst-dev libxi-dev libxres-dev libxkbcommon-dev
  libatspi2.0-dev libsecret-1-dev libicu-dev libsndfile1-dev libsoxr-dev
  xvfb xauth x11-xkb-utils openbox trayer pulseaudio pulseaudio-utils dbus dbus-x11 at-spi2-core
  gnome-keyring libsecret-tools espeak-ng sox xdotool xclip curl libglib2.0-bin
  clang libclang-rt-14-dev
  chromium firefox-esr gtk-3-examples
)

missing=()
for pkg in "${APT_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
# Node.js may come from elsewhere than Debian; only install Debian's when there is none.
command -v npm >/dev/null 2>&1 || missing+=(nodejs npm)
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

# Pinned npm packages: source trees and prebuilt libraries only, no package script is run.
stamp=deps/node_modules/.installed-lock
if [ ! -f "$stamp" ] || ! cmp -s deps/package-lock.json "$stamp"; then
  (cd deps && npm ci --ignore-scripts --no-audit --no-fund)
  cp deps/package-lock.json "$stamp"
fi
