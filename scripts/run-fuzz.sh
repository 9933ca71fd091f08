#!/bin/sh
# Builds a libFuzzer target with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs it for a given time on its seed corpus.
#
#   scripts/run-fuzz.sh <target> <seconds>
#
# The target is compiled together with the sources of the code it exercises,
# apart from the CMake build: the GCC and clang sanitizer runtimes cannot
# share a process. New inputs found go to the build folder, never to the
# committed seeds; a crash leaves its input in <build>/artifacts/.
# VT_FUZZ_BUILD_DIR chooses the build folder (default: build-fuzz).
set -eu
cd "$(dirname "$0")/.."
ROOT="$(pwd)"

if [ $# -ne 2 ]; then
    echo "usage: $0 <target> <seconds>" >&2
    exit 2
fi
TARGET="$1"
SECONDS_TO_RUN="$2"

# Each target: the sources it is built with, the pkg-config modules and extra
# libraries it links, and the longest input worth trying.
case "$TARGET" in
    table_file)
        SOURCES="tests/fuzz/table_file_fuzz.cpp src/utils/table_file.cpp"
        MODULES="Qt6Core"
        LIBS="-lz"
        MAX_LEN=262144
        ;;
    program_file)
        SOURCES="tests/fuzz/program_file_fuzz.cpp src/services/program_file_reader.cpp"
        MODULES="Qt6Core"
        LIBS=""
        MAX_LEN=65536
        ;;
    dns_message)
        SOURCES="tests/fuzz/dns_message_fuzz.cpp src/services/dns_message.cpp"
        MODULES="Qt6Core"
        LIBS=""
        MAX_LEN=9000
        ;;
    *)
        echo "run-fuzz.sh: unknown fuzz target '$TARGET'" >&2
        exit 2
        ;;
esac

CXX="${VT_FUZZ_CXX:-clang++}"
if ! command -v "$CXX" >/dev/null 2>&1; then
    echo "run-fuzz.sh: $CXX not found; install the Debian packages clang and libclang-rt-14-dev (scripts/install-deps.sh does)" >&2
    exit 1
fi
RUNTIME_DIR="$("$CXX" -print-runtime-dir 2>/dev/null || true)"
if [ ! -f "$RUNTIME_DIR/libclang_rt.fuzzer-$(uname -m).a" ]; then
    echo "run-fuzz.sh: the libFuzzer runtime of $CXX is missing (expected in '$RUNTIME_DIR'); install libclang-rt-14-dev (scripts/install-deps.sh does)" >&2
    exit 1
fi
if ! pkg-config --exists $MODULES; then
    echo "run-fuzz.sh: pkg-config cannot find $MODULES" >&2
    exit 1
fi

BUILD="${VT_FUZZ_BUILD_DIR:-$ROOT/build-fuzz}"
mkdir -p "$BUILD/corpus/$TARGET" "$BUILD/artifacts"
BINARY="$BUILD/${TARGET}_fuzz"

# Rebuild when the binary is missing or older than any source or header.
NEEDS_BUILD=1
if [ -x "$BINARY" ]; then
    NEWER="$(find src tests/fuzz/*.cpp scripts/run-fuzz.sh -newer "$BINARY" -print -quit)"
    [ -z "$NEWER" ] && NEEDS_BUILD=0
fi
if [ "$NEEDS_BUILD" = 1 ]; then
    echo "run-fuzz.sh: building $BINARY"
    # Qt's headers ask for position-independent code; -I src as in the App build.
    # Each run builds into a file of its own, then puts it in place at once:
    # suites started side by side on the same build folder may build together.
    # shellcheck disable=SC2086
    "$CXX" -std=c++20 -g -O1 -fPIC -Wall -Wextra \
        -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer \
        -I"$ROOT/src" $(pkg-config --cflags $MODULES) \
        $SOURCES \
        $(pkg-config --libs $MODULES) $LIBS \
        -o "$BINARY.tmp.$$"
    mv -f "$BINARY.tmp.$$" "$BINARY"
fi

SEEDS="$ROOT/tests/fuzz/corpus/$TARGET"
[ -d "$SEEDS" ] || { echo "run-fuzz.sh: no seed corpus in $SEEDS" >&2; exit 1; }

DICT=""
[ -f "$ROOT/tests/fuzz/$TARGET.dict" ] && DICT="-dict=$ROOT/tests/fuzz/$TARGET.dict"

# The first corpus folder receives new inputs; the committed seeds stay as they are.
# shellcheck disable=SC2086
exec "$BINARY" "$BUILD/corpus/$TARGET" "$SEEDS" $DICT \
    -max_total_time="$SECONDS_TO_RUN" \
    -max_len="$MAX_LEN" \
    -rss_limit_mb=2048 \
    -timeout=20 \
    -print_final_stats=1 \
    -artifact_prefix="$BUILD/artifacts/$TARGET-"
