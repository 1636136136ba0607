#!/usr/bin/env bash
# Times reading logger.ini: `logger-wizard --show --json` on generated files of
# 24, 2,400 and 24,000 channels (each with a few MB of sections the program
# does not own), against `--version` as the cost of starting the process.
# Prints the median of RUNS runs (default 7) in milliseconds, wall clock and
# CPU time (CPU time is steadier on a busy machine).
# Usage: bench/bench-read.sh [RUNS]   (LW_BINARY overrides the program to time)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-7}"
binary="${LW_BINARY:-build/release/src/logger-wizard}"
if [ -z "${LW_BINARY:-}" ]; then
    . tools/setup.sh
    lw_setup
    lw_build build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for channels in 24 2400 24000; do
    python3 bench/genlogger.py "$work/p$channels" "$channels"
done

python3 - "$binary" "$work" "$runs" <<'PY'
import os, sys

sys.path.insert(0, "bench")
from benchtime import medians as timed

binary, work, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])


def medians(args, prefix):
    return timed(binary, args, prefix, runs)

base_wall, base_cpu = medians(["--version"], os.path.join(work, "p24"))
print("%-30s %9s %9s %14s" % ("run (median of %d)" % runs, "wall ms", "cpu ms", "cpu beyond start"))
print("%-30s %9.1f %9.1f %14s" % ("--version (process start)", base_wall, base_cpu, "-"))
for channels in (24, 2400, 24000):
    prefix = os.path.join(work, "p%d" % channels)
    size = os.path.getsize(os.path.join(prefix, "drive_c", "windows", "logger.ini"))
    wall, cpu = medians(["--show", "--json"], prefix)
    label = "--show --json %5d ch %.1f MB" % (channels, size / 1048576)
    print("%-30s %9.1f %9.1f %14.1f" % (label, wall, cpu, cpu - base_cpu))
PY
