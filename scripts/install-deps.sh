#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only when some are missing.
set -euo pipefail

packages=(
  cmake ninja-build ccache g++ make pkg-config lld mold
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-webchannel-dev
  qt6-translations-l10n breeze-icon-theme libqt6svg6
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-server firebird3.0-utils
  libcurl4-openssl-dev libzip-dev libxlsxwriter-dev libssl-dev
  libdw-dev
  libgtest-dev libgmock-dev libcpp-httplib-dev zlib1g-dev
  poppler-utils
  xvfb openbox xdotool x11-utils
  python3 python3-openpyxl python3-docx
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
