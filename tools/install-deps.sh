#!/usr/bin/env bash
# Installs the Debian 12 packages that building, testing and running studydesk and Jotpad need.
# Packages already present are skipped; apt-get update runs only when something is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git lld lld-16
  qtbase5-dev qttools5-dev-tools qttools5-dev libqt5sql5-sqlite libqt5svg5-dev
  qtscript5-dev libqt5webkit5-dev qttranslations5-l10n
  libsqlcipher-dev sqlcipher
  libquazip1-qt5-dev zlib1g-dev
  libavformat-dev libavcodec-dev libavutil-dev libswresample-dev libswscale-dev
  libsdl1.2-dev ffmpeg
  libxcb1-dev libfontconfig-dev
  fonts-wqy-microhei xvfb xauth
  nginx-light
  openssl libssl-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then SUDO="sudo"; else
    echo "install-deps: these packages are missing and root rights are needed: ${missing[*]}" >&2
    exit 1
  fi
fi

echo "install-deps: installing ${missing[*]}"
$SUDO apt-get update
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
