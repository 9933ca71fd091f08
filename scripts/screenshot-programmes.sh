#!/bin/sh
# Saves a picture of the programmes tab with a few programmes (default
# /tmp/programmes.png), drawn in the application's window content under a
# virtual X server, inside a network namespace where only loopback exists.
set -eu
cd "$(dirname "$0")/.."
ROOT="$(pwd)"
BUILD="${VT_BUILD_DIR:-$ROOT/build}"
OUT="${1:-/tmp/programmes.png}"

[ -f "$BUILD/build.ninja" ] || cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
ninja -C "$BUILD" screens_programmes_tab_screenshot_test

if [ "$(id -u)" = "0" ]; then NS="unshare -n"; else NS="unshare -rn"; fi
VT_PROGRAMMES_SCREENSHOT="$OUT" $NS sh -c "ip link set lo up && xvfb-run -a '$BUILD/screens_programmes_tab_screenshot_test'"
echo "$OUT"
