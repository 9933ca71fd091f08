#!/bin/sh
# Saves pictures of a screen for a person to look at, drawn under a virtual X
# server inside a network namespace where only loopback exists:
#   scripts/screenshot.sh editor [file]       the programme editor (/tmp/editor.png)
#   scripts/screenshot.sh programmes [file]   the programmes tab (/tmp/programmes.png)
#   scripts/screenshot.sh round [folder]      the round-screen dialogs (/tmp/round_shots)
#   scripts/screenshot.sh editors [folder]    the clock, world clock and day editors (/tmp/editor_shots)
#   scripts/screenshot.sh everyday [folder]   the everyday item editors (/tmp/everyday_shots)
#   scripts/screenshot.sh birthdays [folder]  the birthdays editor and its dialogs (/tmp/birthday_shots)
#   scripts/screenshot.sh legal [folder]      the legal board editor's four tabs (/tmp/legal_shots)
#   scripts/screenshot.sh layout [folder]     sheets, add-player tabs, queue counter, zone editor,
#                                             slot sheet, face choice, outlined buttons (/tmp/layout_shots)
#   scripts/screenshot.sh business [folder]   the queue, kiosk, door sign and room editors (/tmp/business_shots)
#   scripts/screenshot.sh search [folder]     the finance, stock, photo, train, traffic and reviews editors (/tmp/search_shots)
set -eu
cd "$(dirname "$0")/.."
ROOT="$(pwd)"
BUILD="${VT_BUILD_DIR:-$ROOT/build}"
WHAT="${1:-}"

case "$WHAT" in
editor)
    OUT="${2:-/tmp/editor.png}"
    TARGETS="shots_screens_playlist_editor_shots"
    RUN="VT_EDITOR_SCREENSHOT='$OUT' '$BUILD/shots_screens_playlist_editor_shots'"
    ;;
programmes)
    OUT="${2:-/tmp/programmes.png}"
    TARGETS="shots_screens_programmes_tab_shots"
    RUN="VT_PROGRAMMES_SCREENSHOT='$OUT' '$BUILD/shots_screens_programmes_tab_shots'"
    ;;
round)
    OUT="${2:-/tmp/round_shots}"
    mkdir -p "$OUT"
    TARGETS="shots_editors_round_item_dialog_test shots_editors_round_module_dialog_test"
    RUN="VT_SCREENSHOT_DIR='$OUT' '$BUILD/shots_editors_round_item_dialog_test' --gtest_filter='*Screenshots' && \
VT_SCREENSHOT_DIR='$OUT' '$BUILD/shots_editors_round_module_dialog_test' --gtest_filter='*Screenshots'"
    ;;
editors)
    OUT="${2:-/tmp/editor_shots}"
    mkdir -p "$OUT"
    TARGETS="shots_editors_clock_item_dialog_test shots_editors_world_clock_dialog_test shots_editors_day_info_dialog_test"
    RUN="VT_SCREENSHOT_DIR='$OUT' '$BUILD/shots_editors_clock_item_dialog_test' --gtest_filter='*Screenshots' && \
VT_SCREENSHOT_DIR='$OUT' '$BUILD/shots_editors_world_clock_dialog_test' --gtest_filter='*Screenshots' && \
VT_SCREENSHOT_DIR='$OUT' '$BUILD/shots_editors_day_info_dialog_test' --gtest_filter='*Screenshots'"
    ;;
everyday)
    OUT="${2:-/tmp/everyday_shots}"
    mkdir -p "$OUT"
    TARGETS="shots_editors_everyday_items_sending_test"
    RUN="VT_SCREENSHOT_DIR='$OUT' '$BUILD/shots_editors_everyday_items_sending_test' --gtest_filter='*Screenshots'"
    ;;
birthdays)
    OUT="${2:-/tmp/birthday_shots}"
    mkdir -p "$OUT"
    TARGETS="shots_editors_birthdays_dialog_test"
    RUN="VT_SCREENSHOT_DIR='$OUT' '$BUILD/shots_editors_birthdays_dialog_test' --gtest_filter='*Screenshots'"
    ;;
legal)
    OUT="${2:-/tmp/legal_shots}"
    mkdir -p "$OUT"
    TARGETS="shots_editors_legal_board_legal_board_shots"
    RUN="VT_LEGAL_SCREENSHOT_DIR='$OUT' '$BUILD/shots_editors_legal_board_legal_board_shots'"
    ;;
layout)
    OUT="${2:-/tmp/layout_shots}"
    mkdir -p "$OUT"
    TARGETS="shots_screens_layout_shots"
    RUN="VT_SCREENSHOT_DIR='$OUT' '$BUILD/shots_screens_layout_shots'"
    ;;
business)
    OUT="${2:-/tmp/business_shots}"
    mkdir -p "$OUT"
    TARGETS=""
    RUN=""
    for t in queue_dialog queue_kiosk_dialog door_sign_dialog meeting_room_item_dialog availability_dialog \
             funeral_item_dialog; do
        TARGETS="$TARGETS shots_editors_${t}_test"
        RUN="$RUN${RUN:+ && }VT_SCREENSHOT_DIR='$OUT' '$BUILD/shots_editors_${t}_test' --gtest_filter='*Screenshots'"
    done
    ;;
search)
    OUT="${2:-/tmp/search_shots}"
    mkdir -p "$OUT"
    TARGETS="shots_editors_search_items_sending_test"
    RUN="VT_SCREENSHOT_DIR='$OUT' '$BUILD/shots_editors_search_items_sending_test' --gtest_filter='*Screenshots'"
    ;;
*)
    echo "usage: $0 editor|programmes|round|editors|everyday|birthdays|legal|layout|business|search [output]" >&2
    exit 2
    ;;
esac

[ -f "$BUILD/build.ninja" ] || cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
# shellcheck disable=SC2086
ninja -C "$BUILD" $TARGETS

if [ "$(id -u)" = "0" ]; then NS="unshare -n"; else NS="unshare -rn"; fi
$NS sh -c "ip link set lo up && xvfb-run -a -s '-screen 0 1440x900x24' sh -c \"$RUN\""
echo "$OUT"
