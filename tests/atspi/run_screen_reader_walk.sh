#!/bin/bash
# run_screen_reader_walk.sh APP LOOPS
#
# Runs the application APP as a screen reader user runs it and walks it with
# every_page_loop.py, a client in another process reading the accessible tree
# through AT-SPI: its own virtual X server (a display number Xvfb picks free),
# its own D-Bus session bus and accessibility bus, Qt's AT-SPI bridge on, an
# empty throw-away HOME, and a fake player on 127.0.0.1 (a free port). Fails
# when the application ends before the walk is over, or when the walk cannot
# go on. Meant to run in a network namespace where only loopback exists.
set -u
app=$(readlink -f "$1")
loops=${2:-20}
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb dbus-launch /usr/libexec/at-spi-bus-launcher; do
    command -v "$tool" >/dev/null 2>&1 || { echo "missing: $tool (scripts/install-deps.sh)" >&2; exit 1; }
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "missing: python3-pyatspi" >&2; exit 1; }

work=$(mktemp -d /tmp/vt-atspi.XXXXXX)
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_CACHE_HOME=$work/home/.cache XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"
unset SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS
export TZ=${TZ:-Europe/Paris} QT_QPA_PLATFORM=xcb QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
# Each helper runs in a process group of its own, stopped as a whole at the end.
set -m
groups=()
cleanup() {
    for ((i = ${#groups[@]} - 1; i >= 0; i--)); do kill -- "-${groups[i]}" 2>/dev/null || kill "${groups[i]}" 2>/dev/null; done
    sleep 0.3
    for g in "${groups[@]}"; do kill -9 -- "-$g" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

ip link set lo up 2>/dev/null
Xvfb -displayfd 3 -screen 0 1440x900x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
groups+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=:$(head -n1 "$work/display")
eval "$(dbus-launch --sh-syntax)"
groups+=("$DBUS_SESSION_BUS_PID")
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/bus.log" 2>&1 &
groups+=($!)
sleep 1

( cd "$work" && exec "$app" >"$work/app.log" 2>&1 ) &
app_pid=$!
groups+=("$app_pid")
export APP_PID=$app_pid VT_OUT=$work
PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" timeout "${VT_WALK_LIMIT:-800}" /usr/bin/python3 "$here/every_page_loop.py" "$loops"
rc=$?
if ! kill -0 "$app_pid" 2>/dev/null; then
    wait "$app_pid"; st=$?
    echo "the application ended during the walk, exit status $st"
    tail -n 40 "$work/app.log"
    exit 1
fi
[ $rc -eq 0 ] || { echo "the walk stopped (status $rc)"; tail -n 40 "$work/app.log"; }
exit $rc
