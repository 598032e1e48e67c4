#!/usr/bin/env bash
# Installs the Debian packages the program, its tests, its benchmark and its packaging
# (scripts/bundle.sh, scripts/deb.sh) need, and the browser test's Node packages
# (tests/browser). Only what is missing is installed; runs as root or through sudo.
#
#   scripts/install-deps.sh [--program]   --program: only what building and running the program needs
set -euo pipefail

program_only=0
[ "${1:-}" = "--program" ] && program_only=1

# Building and running the program, lottery-verify and the workbooks' reader.
packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libsqlite3-dev qt6-translations-l10n libgl-dev
  libicu-dev libqpdf-dev libssl-dev
  libzip-dev libfreexl-dev libxlsxwriter-dev
  libqrencode-dev
  fonts-noto-cjk
)
# The tests, the benchmark and the packaging.
if [ "$program_only" -eq 0 ]; then
  packages+=(
    libgtest-dev
    xvfb xauth imagemagick poppler-utils sqlite3
    python3 zbar-tools
    openssl
    chromium
    patchelf lintian xdotool
    libreoffice-calc-nogui
  )
fi
root="$(cd "$(dirname "$0")/.." && pwd)"
# The browser test runs on Node; a machine that has Node and npm already keeps its own.
if [ "$program_only" -eq 0 ] && { ! command -v node >/dev/null || ! command -v npm >/dev/null; }; then
  packages+=(nodejs npm)
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
  fi
  echo "Installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

[ "$program_only" -eq 1 ] && exit 0

# puppeteer-core (it drives Debian's chromium; it downloads no browser), exactly as locked.
browser_tests="$root/tests/browser"
if [ ! -f "$browser_tests/node_modules/.package-lock.json" ] ||
  [ "$browser_tests/package-lock.json" -nt "$browser_tests/node_modules/.package-lock.json" ]; then
  echo "Installing the browser test's Node packages"
  npm ci --prefix "$browser_tests" --no-audit --no-fund --loglevel=error
fi
