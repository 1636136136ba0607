#!/usr/bin/env bash
# Times reading logger.ini: `logger-wizard --show --json` on generated files of
# 24, 2,400 and 24,000 channels (each with a few MB of sections the program
# does not own), against `--version` as the cost of starting the process.
# Prints the median of RUNS runs (default 7) in milliseconds.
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
import os, statistics, subprocess, sys, time

binary, work, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])

def median_ms(args, prefix):
    env = dict(os.environ, WINEPREFIX=prefix)
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run([binary] + args, env=env, stdout=subprocess.DEVNULL, check=True)
        times.append((time.perf_counter() - start) * 1000)
    return statistics.median(times)

base = median_ms(["--version"], os.path.join(work, "p24"))
print("%-28s %10s %14s" % ("run", "median ms", "beyond start"))
print("%-28s %10.1f %14s" % ("--version (process start)", base, "-"))
for channels in (24, 2400, 24000):
    prefix = os.path.join(work, "p%d" % channels)
    size = os.path.getsize(os.path.join(prefix, "drive_c", "windows", "logger.ini"))
    ms = median_ms(["--show", "--json"], prefix)
    label = "--show --json %d ch %.1f MB" % (channels, size / 1048576)
    print("%-28s %10.1f %14.1f" % (label, ms, ms - base))
PY
