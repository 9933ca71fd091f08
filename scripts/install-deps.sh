#!/bin/sh
# Installs every Debian 12 package that building, testing, benchmarking and
# running Vorlane Tamblorin needs. Idempotent and non-interactive; installs
# nothing when everything is already present.
set -eu

PACKAGES="
build-essential cmake ninja-build pkg-config git
qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-multimedia-dev qt6-translations-l10n
libqt6svg6 libqt6opengl6-dev qt6-qpa-plugins
qt6-base-private-dev
qcoro-qt6-dev nlohmann-json3-dev zlib1g-dev libzxing-dev qtkeychain-qt6-dev
libcurl4-openssl-dev
fonts-material-design-icons-iconfont fonts-dejavu-core fonts-noto-color-emoji
libgtest-dev libgmock-dev googletest libbenchmark-dev
iproute2 util-linux curl xvfb xauth xdotool qrencode x11-apps imagemagick
dbus-x11 dbus-daemon at-spi2-core python3-pyatspi
clang libclang-rt-14-dev
"

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

if [ -z "$missing" ]; then
  echo "install-deps: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" != "0" ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
# shellcheck disable=SC2086
$SUDO apt-get install -y --no-install-recommends $missing
