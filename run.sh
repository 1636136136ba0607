#!/usr/bin/env bash
# Builds the program in Release and runs it: the main window when a display is
# available, the terminal front-end otherwise. Without WINEPREFIX it runs on a
# fresh scratch copy of the demo logger in examples/demo-prefix. Arguments are
# passed on (for example /auto, --console, --show --json).
set -euo pipefail
cd "$(dirname "$0")"
. tools/setup.sh
lw_setup
lw_build build/release -DCMAKE_BUILD_TYPE=Release

if [ -z "${WINEPREFIX:-}" ]; then
    rm -rf .scratch/demo-prefix
    mkdir -p .scratch
    cp -a examples/demo-prefix .scratch/demo-prefix
    export WINEPREFIX="$PWD/.scratch/demo-prefix"
    echo "Demo logger: $WINEPREFIX"
fi

exec build/release/src/logger-wizard "$@"
