#!/bin/sh
# Saves pictures of a screen for a person to look at, drawn under a virtual X
# server inside a network namespace where only loopback exists:
#   scripts/screenshot.sh editor [file]       the programme editor (/tmp/editor.png)
#   scripts/screenshot.sh programmes [file]   the programmes tab (/tmp/programmes.png)
#   scripts/screenshot.sh round [folder]      the round-screen dialogs (/tmp/round_shots)
#   scripts/screenshot.sh layout [folder]     sheets, add-player tabs, queue counter, zone editor,
#                                             slot sheet, face choice, outlined buttons (/tmp/layout_shots)
set -eu
cd "$(dirname "$0")/.."
ROOT="$(pwd)"
BUILD="${VT_BUILD_DIR:-$ROOT/build}"
WHAT="${1:-}"

case "$WHAT" in
editor)
    OUT="${2:-/tmp/editor.png}"
    TARGETS="screens_playlist_editor_screenshot_test"
    RUN="VT_EDITOR_SCREENSHOT='$OUT' '$BUILD/screens_playlist_editor_screenshot_test'"
    ;;
programmes)
    OUT="${2:-/tmp/programmes.png}"
    TARGETS="screens_programmes_tab_screenshot_test"
    RUN="VT_PROGRAMMES_SCREENSHOT='$OUT' '$BUILD/screens_programmes_tab_screenshot_test'"
    ;;
round)
    OUT="${2:-/tmp/round_shots}"
    mkdir -p "$OUT"
    TARGETS="widgets_round_item_dialog_test widgets_round_module_dialog_test"
    RUN="VT_SCREENSHOT_DIR='$OUT' '$BUILD/widgets_round_item_dialog_test' --gtest_filter='*Screenshots' && \
VT_SCREENSHOT_DIR='$OUT' '$BUILD/widgets_round_module_dialog_test' --gtest_filter='*Screenshots'"
    ;;
layout)
    OUT="${2:-/tmp/layout_shots}"
    mkdir -p "$OUT"
    TARGETS="screens_layout_screenshot_test"
    RUN="VT_SCREENSHOT_DIR='$OUT' '$BUILD/screens_layout_screenshot_test'"
    ;;
*)
    echo "usage: $0 editor|programmes|round|layout [output]" >&2
    exit 2
    ;;
esac

[ -f "$BUILD/build.ninja" ] || cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
# shellcheck disable=SC2086
ninja -C "$BUILD" $TARGETS

if [ "$(id -u)" = "0" ]; then NS="unshare -n"; else NS="unshare -rn"; fi
$NS sh -c "ip link set lo up && xvfb-run -a sh -c \"$RUN\""
echo "$OUT"
