#!/bin/sh
# Builds and runs the benchmarks (optimised build, no sanitizers), on loopback only.
set -eu
cd "$(dirname "$0")/.."
ROOT="$(pwd)"
BUILD="${VT_BENCH_BUILD_DIR:-$ROOT/build-bench}"
./scripts/install-deps.sh
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" -j "$(nproc)" --target benchmarks
if [ "$(id -u)" = "0" ]; then NS="unshare -n"; else NS="unshare -rn"; fi
exec $NS sh -c "ip link set lo up && QT_QPA_PLATFORM=offscreen '$BUILD/benchmarks' $*"
