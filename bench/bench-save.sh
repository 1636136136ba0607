#!/usr/bin/env bash
# Times a full save of logger.ini with every key the save owns changed, on
# generated files of 240 channels (10 devices), 2,400 and 24,000 channels, each
# with a few MB of sections the program does not own. Compared with `cp` of
# the same file and with crudini merging the same keys in one run. Every run
# starts from a fresh copy of the generated file; the save's own backup copy
# is part of its time. Prints the median of RUNS runs (default 7) in ms.
# Usage: bench/bench-save.sh [RUNS]
#   LW_SAVE_DRIVER overrides the driver (default build/release/bench/bench-save-driver).
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-7}"
. bench/savedriver.sh
command -v crudini >/dev/null || { echo "crudini is not installed" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
python3 bench/genlogger.py "$work/p240" 240 10
python3 bench/genlogger.py "$work/p2400" 2400
python3 bench/genlogger.py "$work/p24000" 24000

python3 - "$driver" "$work" "$runs" <<'PY'
import os, re, shutil, statistics, subprocess, sys, time

driver, work, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])

def fresh(source, folder):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    target = os.path.join(folder, "logger.ini")
    shutil.copyfile(source, target)
    return target

def timed(args, stdin=None):
    start = time.perf_counter()
    done = subprocess.run(args, stdin=stdin, stdout=subprocess.PIPE, check=True, text=True)
    return (time.perf_counter() - start) * 1000, done.stdout

print("%-22s %9s %9s %12s %12s %12s" %
      ("file", "cp ms", "save ms", "save+load", "whole run", "crudini ms"))
for channels in (240, 2400, 24000):
    source = os.path.join(work, "p%d" % channels, "drive_c", "windows", "logger.ini")
    scratch = os.path.join(work, "run")
    keys = os.path.join(work, "keys%d.ini" % channels)
    subprocess.run([driver, "keys", fresh(source, scratch), keys], check=True)

    cp, save, save_load, whole, crudini = [], [], [], [], []
    for _ in range(runs):
        target = fresh(source, scratch)
        cp.append(timed(["cp", source, target + ".copy"])[0])

        target = fresh(source, scratch)
        ms, out = timed([driver, "save", target])
        figures = dict(re.findall(r"(\w+_ms) (\d+)", out))
        save.append(int(figures["save_ms"]))
        save_load.append(int(figures["save_ms"]) + int(figures["load_ms"]))
        whole.append(ms)

        target = fresh(source, scratch)
        with open(keys) as merge:
            crudini.append(timed(["crudini", "--merge", "--ini-options=nospace", target],
                                 stdin=merge)[0])

    size = os.path.getsize(source) / 1048576
    print("%-22s %9.1f %9.1f %12.1f %12.1f %12.1f" %
          ("%d ch %.1f MB" % (channels, size), statistics.median(cp), statistics.median(save),
           statistics.median(save_load), statistics.median(whole), statistics.median(crudini)))
PY
