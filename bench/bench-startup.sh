#!/usr/bin/env bash
# Start-up time and peak memory of the program's main window against a bare
# Qt widget program built alongside it, and against the same bare window
# holding one read-only text box, all under a private Xvfb, on a copy of the
# demo logger. Prints medians of RUNS runs (default 5) and the ratios.
# Usage: bench/bench-startup.sh [RUNS]   (LW_BINARY overrides the program to time)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-5}"
binary="${LW_BINARY:-build/release/src/logger-wizard}"
. tools/setup.sh
lw_setup xvfb
if [ -z "${LW_BINARY:-}" ]; then
    lw_build build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
python3 bench/startup.py "$binary" build/release/bench/bench-bare-window examples/demo-prefix "$runs"
