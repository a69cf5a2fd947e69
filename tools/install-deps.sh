#!/usr/bin/env bash
# Installs the Debian packages that building and testing Zevro need, when
# any is missing. Runs apt-get as root (or through sudo).
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-qpa-plugins libgl-dev fonts-dejavu-core
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format-14
  chromium strace util-linux binutils
  xvfb xdotool desktop-file-utils openbox x11-utils qt6-translations-l10n
  libdb1-compat libcli11-dev nlohmann-json3-dev
  libgumbo-dev liburiparser-dev zlib1g-dev nettle-dev
  scdoc man-db dpkg-dev lintian mmdebstrap
  gettext locales
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}" >&2
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
