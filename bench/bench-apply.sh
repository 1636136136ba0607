#!/usr/bin/env bash
# Times `logger-wizard --apply` on generated files of 24, 2,400 and 24,000
# channels: the file's own `--show --json` output (every row checked, nothing
# to change) and the same with every row's mode and time-out edited, as a dry
# run (every row through the row rules, nothing written).
# Prints the median of RUNS runs (default 7) in milliseconds, wall clock and
# CPU time.
# Usage: bench/bench-apply.sh [RUNS]   (LW_BINARY overrides the program to time)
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
import json, os, subprocess, sys

sys.path.insert(0, "bench")
from benchtime import medians as timed

binary, work, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])


def medians(args, prefix):
    return timed(binary, args, prefix, runs)

print("%-34s %9s %9s" % ("run (median of %d)" % runs, "wall ms", "cpu ms"))
for channels in (24, 2400, 24000):
    prefix = os.path.join(work, "p%d" % channels)
    shown = subprocess.run([binary, "--show", "--json"], env=dict(os.environ, WINEPREFIX=prefix),
                           check=True, capture_output=True).stdout
    same = os.path.join(work, "same%d.json" % channels)
    with open(same, "wb") as out:
        out.write(shown)
    plan = json.loads(shown)
    for line in plan["Lines"]:
        disable = line["Mode"] != "Disable"
        line["Mode"], line["Timeout"] = ("Disable", 20) if disable else ("VOX", 30)
        line["NotUsed"] = disable
    edited = os.path.join(work, "edit%d.json" % channels)
    with open(edited, "w") as out:
        json.dump(plan, out)
    for label, args in (("unchanged", ["--apply", same]),
                        ("every row, dry run", ["--apply", edited, "--dry-run"])):
        wall, cpu = medians(args, prefix)
        print("%-34s %9.1f %9.1f" % ("%5d ch %s" % (channels, label), wall, cpu))
PY
