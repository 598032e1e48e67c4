#!/usr/bin/env bash
# Installs the Debian packages the program, its tests and its benchmark need.
# Only what is missing is installed; runs as root or through sudo.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libsqlite3-dev qt6-translations-l10n libgl-dev
  libgtest-dev
  libicu-dev libqpdf-dev libssl-dev
  libzip-dev libfreexl-dev libxlsxwriter-dev
  fonts-noto-cjk
  xvfb xauth imagemagick poppler-utils sqlite3
  python3 libqrencode-dev zbar-tools
  libreoffice-calc-nogui
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
