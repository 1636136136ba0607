#!/usr/bin/env bash
# The memory a save needs on top of the loaded settings, at 99,999 lines
# (RKU9A devices, a few MB of sections the program does not own), in two
# saves: every channel's name changed (as renumbering the lines does) and
# every key the save writes changed. Two figures, each as MB and as a
# multiple of the file's size:
#   resident  the peak resident memory during the save above the resident
#             memory just before it (VmHWM reset, then read after the save):
#             what the machine must have free for the save;
#   heap      the peak of the heap in use during the save above the heap in
#             use just before it, from a heaptrack trace of the run: every
#             byte the save asks for, including reserved room it never
#             touches (which the resident figure does not count).
# The save benchmark's driver marks the save's start and end in the trace by
# a block of a size nothing else allocates. Prints the median of RUNS runs
# (default 3).
# Usage: bench/bench-memory.sh [RUNS] [LINES]
#   LW_SAVE_DRIVER overrides the driver (default build/release/bench/bench-save-driver).
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-3}"
lines="${2:-99999}"
. bench/savedriver.sh
for tool in heaptrack zstdcat; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
python3 bench/genlogger.py "$work/p" "$lines" $(((lines + 23) / 24))

python3 - "$driver" "$work" "$runs" <<'PY'
import os, re, shutil, statistics, subprocess, sys

driver, work, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
source = os.path.join(work, "p", "drive_c", "windows", "logger.ini")
size = os.path.getsize(source)
MARK = 0x5a5a5  # SaveMarkBytes in bench/benchsave.cpp

def save_heap_peak(trace):
    """The heap's peak between the driver's two marks, above its level at the first."""
    sizes = []  # allocation info index -> size
    level = start = peak = 0
    marks = 0
    with subprocess.Popen(["zstdcat", trace], stdout=subprocess.PIPE, text=True) as raw:
        for line in raw.stdout:
            kind = line[:2]
            if kind == "a ":
                sizes.append(int(line.split()[1], 16))
            elif kind == "+ ":
                allocated = sizes[int(line[2:], 16)]
                if allocated == MARK:
                    marks += 1
                    if marks == 1:
                        start = peak = level
                    continue
                level += allocated
                if marks == 1:
                    peak = max(peak, level)
            elif kind == "- ":
                freed = sizes[int(line[2:], 16)]
                if freed != MARK:
                    level -= freed
    if marks != 2:
        sys.exit("the trace holds %d save marks, not 2" % marks)
    return peak - start

def fresh():
    folder = os.path.join(work, "run")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    target = os.path.join(folder, "logger.ini")
    shutil.copyfile(source, target)
    return target

def run(command):
    """The resident figure from a plain run, the heap figure from a traced one."""
    out = subprocess.run([driver, command, fresh()], stdout=subprocess.PIPE, text=True,
                         check=True).stdout
    resident = int(re.search(r"rss_peak_save_kb (\d+)", out).group(1)) * 1024
    trace = os.path.join(work, "trace")
    subprocess.run(["heaptrack", "-o", trace, driver, command, fresh()],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    heap = save_heap_peak(trace + ".zst")
    os.remove(trace + ".zst")
    return resident, heap

print("%d lines, logger.ini %.1f MB; median of %d runs; MB above the loaded state "
      "(times the file)" % (sum(1 for _ in open(source, "rb") if _.startswith(b"[Line")),
                            size / 1048576, runs))
print("%-28s %18s %18s" % ("save", "resident peak", "heap peak"))
for command, label in (("save-names", "every name changed"),
                       ("save", "every key changed")):
    results = [run(command) for _ in range(runs)]
    resident = statistics.median(r[0] for r in results)
    heap = statistics.median(r[1] for r in results)
    print("%-28s %9.1f (%4.2fx) %9.1f (%4.2fx)" %
          (label, resident / 1048576, resident / size, heap / 1048576, heap / size))
PY
