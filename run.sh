#!/usr/bin/env bash
# Builds the program alone in Release and runs it: the main window when a
# display is available, the terminal front-end otherwise. Without WINEPREFIX
# it runs on a copy of the demo logger in .scratch/demo-prefix, made from
# examples/demo-prefix when missing and kept between runs. Arguments are
# passed on (for example /auto, --console, --show --json). Everything but the
# program's own output goes to standard error.
set -euo pipefail
cd "$(dirname "$0")"
. tools/setup.sh
{
    lw_setup
    lw_build build/run -DCMAKE_BUILD_TYPE=Release -DLOGGER_BUILD_TESTS=OFF -DLOGGER_BUILD_BENCH=OFF
} >&2

if [ -z "${WINEPREFIX:-}" ]; then
    if [ ! -d .scratch/demo-prefix ]; then
        mkdir -p .scratch
        cp -a examples/demo-prefix .scratch/demo-prefix
    fi
    export WINEPREFIX="$PWD/.scratch/demo-prefix"
    echo "Demo logger: $WINEPREFIX" >&2
fi

exec build/run/src/logger-wizard "$@"
