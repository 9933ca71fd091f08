#!/bin/sh
# Checks that includes run one way down the layers of src/: each folder may
# include only the folders listed for it below, and nothing outside host/
# includes host/. Prints every include that runs the wrong way; fails if any.
set -eu
cd "$(dirname "$0")/.."

LAYERS="
screens: screens editors widgets services models ui utils config platform
editors: editors widgets services models ui utils config platform
widgets: widgets services models ui utils config platform
services: services models utils config platform
models: models utils config
utils: utils platform
config: config
platform: platform
ui: ui
"
FOLDERS="config editors host models platform screens services ui utils widgets"

status=0
echo "$LAYERS" | while IFS=: read -r folder allowed; do
    [ -n "$folder" ] || continue
    for included in $FOLDERS; do
        case " $allowed " in *" $included "*) continue ;; esac
        if grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]+\"$included/" "src/$folder"; then
            echo "src/$folder must not include $included/" >&2
            exit 1
        fi
    done
done || status=1

# The top of src/ may use every layer, but host/ only in host/ itself.
if grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]+\"host/" src --exclude-dir=host; then
    echo "only src/host may include host/" >&2
    status=1
fi

[ "$status" = 0 ] && echo "check-layers: every include runs down the layers"
exit "$status"
