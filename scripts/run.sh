#!/bin/sh
# Installs what is needed, builds Vorlane Tamblorin and starts it.
set -eu
cd "$(dirname "$0")/.."
ROOT="$(pwd)"
BUILD="${VT_BUILD_DIR:-$ROOT/build}"

./scripts/install-deps.sh

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVT_BUILD_TESTS=OFF -DVT_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD" -j "$(nproc)" --target Vorlane_Tamblorin
exec "$BUILD/Vorlane_Tamblorin" "$@"
