#!/bin/sh
# Saves a picture of the programme editor with a few items (default
# /tmp/editor.png), drawn in the application's window content under a
# virtual X server, inside a network namespace where only loopback exists.
set -eu
cd "$(dirname "$0")/.."
ROOT="$(pwd)"
BUILD="${VT_BUILD_DIR:-$ROOT/build}"
OUT="${1:-/tmp/editor.png}"

[ -f "$BUILD/build.ninja" ] || cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
ninja -C "$BUILD" screens_playlist_editor_screenshot_test

if [ "$(id -u)" = "0" ]; then NS="unshare -n"; else NS="unshare -rn"; fi
VT_EDITOR_SCREENSHOT="$OUT" $NS sh -c "ip link set lo up && xvfb-run -a '$BUILD/screens_playlist_editor_screenshot_test'"
echo "$OUT"
