#!/usr/bin/env bash
# Builds the program in Release and runs it. Without WINEPREFIX it runs on a
# scratch copy of the demo logger in examples/demo-prefix.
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

if [ $# -eq 0 ]; then
    set -- --show
fi
exec build/release/src/logger-wizard "$@"
