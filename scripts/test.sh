#!/bin/sh
# Installs what is needed, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs the whole test suite inside a fresh
# network namespace where only loopback exists.
# VT_TEST_RELEASE=1 builds and runs it as an optimised Release build without
# sanitizers instead (in build-release), where freed memory is reused at once.
set -eu
cd "$(dirname "$0")/.."
ROOT="$(pwd)"

./scripts/install-deps.sh

if [ "${VT_TEST_RELEASE:-0}" = "1" ]; then
    BUILD="${VT_TEST_BUILD_DIR:-$ROOT/build-release}"
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVT_SANITIZE=OFF >/dev/null
else
    BUILD="${VT_TEST_BUILD_DIR:-$ROOT/build-tests}"
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVT_SANITIZE=ON >/dev/null
fi
# Sanitized test files can take over 1 GB each to compile: keep the number of
# parallel jobs within the machine's memory.
MEM_GB=$(awk '/MemTotal/ {print int($2 / 1048576)}' /proc/meminfo)
BUILD_JOBS=$(( MEM_GB / 2 ))
[ "$BUILD_JOBS" -gt "$(nproc)" ] && BUILD_JOBS=$(nproc)
[ "$BUILD_JOBS" -lt 1 ] && BUILD_JOBS=1
BUILD_JOBS="${VT_BUILD_JOBS:-$BUILD_JOBS}"
cmake --build "$BUILD" -j "$BUILD_JOBS"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

JOBS="$(nproc)"
if [ "$(id -u)" = "0" ]; then NS="unshare -n"; else NS="unshare -rn"; fi
exec $NS sh -c "ip link set lo up && cd '$BUILD' && ctest --output-on-failure -j $JOBS"
