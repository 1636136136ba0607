#!/usr/bin/env bash
# How long the window program lingers once its last window has gone, down
# each way of ending it (Exit, the close box, the end of /auto, Exit after
# the help window was open), under a private Xvfb with openbox, driven with
# xdotool, on a copy of the demo logger (24 lines) and on one of 99,999
# lines (without /auto there, which takes long at that size). Prints the
# median and the worst of RUNS runs (default 5) per way; the goal is under
# 200 ms.
# Usage: bench/bench-exit.sh [RUNS]   (LW_BINARY overrides the program to time)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-5}"
binary="${LW_BINARY:-build/release/src/logger-wizard}"
. tools/setup.sh
lw_setup xvfb openbox xdotool python3
if [ -z "${LW_BINARY:-}" ]; then
    lw_build build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
echo "24 lines (the demo logger):"
python3 bench/exitbench.py "$binary" examples/demo-prefix "$runs"
echo "99,999 lines:"
python3 bench/genlogger.py "$work/prefix" 99999 >/dev/null
python3 bench/exitbench.py "$binary" "$work/prefix" "$runs" --no-auto
