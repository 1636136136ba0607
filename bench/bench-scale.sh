#!/usr/bin/env bash
# How the window program and the terminal front-end scale with the number of
# lines. For 2,400, 24,000 and 99,999 lines (RKU9A devices, a few MB of
# sections the program does not own) both go through the same operations on
# a fresh copy of the file: start-up until the program answers, opening the
# line settings window, renumbering every line (timed from OK), Save Changes
# (with the peak memory above the loaded state) and a wizard run with every
# question answered by its default (before the first question, after the last
# answer, and every stretch the wizard kept the program busy).
#
# The window program is bench/scalegui.cpp: the program's own start-up and
# windows with a scripted operator, under Xvfb with openbox when both are
# installed, offscreen otherwise. The terminal front-end is the program
# itself (--console) on a pseudo-terminal, timed from a command to the next
# prompt.
# Prints the median of RUNS runs (default 3) side by side, the window's share
# of the terminal's time, and the growth of the time per line from 24,000 to
# 99,999 lines (1.00: linear).
# Usage: bench/bench-scale.sh [RUNS] [SIZES...]
#   LW_SCALE_GUI and LW_BINARY override the two programs (then nothing is built);
#   LW_SCALE_DISPLAY names the X display to start Xvfb on.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-3}"
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(2400 24000 99999)
gui="${LW_SCALE_GUI:-build/release/bench/bench-scale-gui}"
console="${LW_BINARY:-build/release/src/logger-wizard}"
if [ -z "${LW_SCALE_GUI:-}" ] || [ -z "${LW_BINARY:-}" ]; then
    . tools/setup.sh
    lw_setup
    lw_build build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
fi

work="$(mktemp -d)"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

platform=offscreen
if command -v Xvfb >/dev/null && command -v openbox >/dev/null; then
    # A display nobody uses (LW_SCALE_DISPLAY names one): the operator's
    # windows must not land on another session's screen.
    display="${LW_SCALE_DISPLAY:-}"
    while [ -z "$display" ] || { [ -z "${LW_SCALE_DISPLAY:-}" ] && [ -e "/tmp/.X11-unix/X${display#:}" ]; }; do
        display=:$((90 + RANDOM % 100))
    done
    Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    pids+=($!)
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
    DISPLAY=$display openbox >/dev/null 2>&1 &
    pids+=($!)
    sleep 0.5
    platform=xcb
    export DISPLAY=$display
fi
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

for lines in "${sizes[@]}"; do
    python3 bench/genlogger.py "$work/p$lines" "$lines" $(((lines + 23) / 24))
done

python3 - "$gui" "$console" "$work" "$runs" "$platform" "${sizes[@]}" <<'PY'
import os, pty, select, shutil, statistics, subprocess, sys, termios, time

gui, console, work, runs, platform = sys.argv[1:6]
runs = int(runs)
sizes = [int(s) for s in sys.argv[6:]]

def fresh(lines):
    target = os.path.join(work, "run")
    shutil.rmtree(target, ignore_errors=True)
    shutil.copytree(os.path.join(work, "p%d" % lines), target, symlinks=True)
    return target

def status_kb(pid, field):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return -1

def run_gui(lines):
    env = dict(os.environ, WINEPREFIX=fresh(lines), QT_QPA_PLATFORM=platform)
    start = time.monotonic_ns()
    done = subprocess.run([gui], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                          text=True, timeout=1800, check=True)
    figures = dict((name, float(value)) for name, value in
                   (line.split() for line in done.stdout.splitlines()))
    figures["start_ms"] = (figures.pop("responsive_ns") - start) / 1e6
    figures["save_peak_mb"] = figures.pop("save_peak_kb") / 1024
    return figures

class Terminal:
    """The terminal front-end on a pseudo-terminal, as an operator runs it;
    times from a command to the next prompt."""

    def __init__(self, lines):
        env = dict(os.environ, WINEPREFIX=fresh(lines), TERM="dumb")
        self.master, slave = pty.openpty()
        attributes = termios.tcgetattr(slave)
        attributes[3] &= ~termios.ECHO
        termios.tcsetattr(slave, termios.TCSANOW, attributes)
        self.start = time.monotonic_ns()
        self.child = subprocess.Popen([console, "--console"], env=env, stdin=slave,
                                      stdout=slave, stderr=subprocess.DEVNULL)
        os.close(slave)
        self.tail = b""

    def wait(self, *prompts):
        """Reads until the output ends with one of the prompts; returns it and the time."""
        while True:
            for prompt in prompts:
                if self.tail.endswith(prompt):
                    return prompt, time.monotonic_ns()
            select.select([self.master], [], [], 600)
            try:
                chunk = os.read(self.master, 1 << 20)
            except OSError:
                chunk = b""
            if not chunk:
                sys.exit("the terminal front-end ended early: %r" % self.tail[-200:])
            self.tail = (self.tail + chunk)[-400:]

    def send(self, line):
        self.tail = b""
        os.write(self.master, line.encode() + b"\n")
        return time.monotonic_ns()

    def close(self):
        self.child.wait(timeout=60)
        os.close(self.master)

def ms(start, end):
    return (end - start) / 1e6

def run_terminal(lines):
    t = Terminal(lines)
    figures = {}
    _, at = t.wait(b"Main> ")
    figures["start_ms"] = ms(t.start, at)
    sent = t.send("l")
    _, at = t.wait(b"Lines> ")
    figures["lines_open_ms"] = ms(sent, at)
    t.send("renumber")
    t.wait(b"]: ")
    t.send("Bench")
    t.wait(b"]: ")
    t.send("00001")
    t.wait(b"]: ")
    t.send("")
    t.wait(b"OK/Cancel? ")
    sent = t.send("ok")
    _, at = t.wait(b"Lines> ")
    figures["renumber_ms"] = ms(sent, at)
    t.send("ok")
    t.wait(b"Main> ")
    pid = t.child.pid
    before = status_kb(pid, "VmRSS")
    with open("/proc/%d/clear_refs" % pid, "w") as clear:
        clear.write("5")
    sent = t.send("s")
    _, at = t.wait(b"Main> ")
    figures["save_ms"] = ms(sent, at)
    figures["save_peak_mb"] = (status_kb(pid, "VmHWM") - before) / 1024
    sent = t.send("w")
    stops = []
    while True:
        prompt, at = t.wait(b"? ", b"Lines> ")
        stops.append(ms(sent, at))
        if prompt == b"Lines> ":
            break
        sent = t.send("")
    figures["wizard_first_ms"] = stops[0]
    figures["wizard_last_ms"] = stops[-1]
    figures["wizard_busy_ms"] = sum(stops)
    figures["wizard_gap_max_ms"] = max(stops)
    t.send("ok")
    t.wait(b"Main> ")
    t.send("x")
    t.wait(b"? ")
    t.send("n")
    t.close()
    return figures

rows = [("start-up until it answers", "start_ms"),
        ("open line settings", "lines_open_ms"),
        ("renumber, from OK", "renumber_ms"),
        ("save", "save_ms"),
        ("wizard: before 1st question", "wizard_first_ms"),
        ("wizard: after last answer", "wizard_last_ms"),
        ("wizard: busy in all", "wizard_busy_ms"),
        ("wizard: longest busy stretch", "wizard_gap_max_ms"),
        ("save peak memory MB", "save_peak_mb")]

def medians(runner, lines):
    results = [runner(lines) for _ in range(runs)]
    return {key: statistics.median(r[key] for r in results) for key in results[0]}

table = {}
for lines in sizes:
    table[lines] = (medians(run_gui, lines), medians(run_terminal, lines))
    print("measured %d lines" % lines, file=sys.stderr)

print("window program on %s, median of %d runs; ms unless named otherwise" % (platform, runs))
head = "%-30s" % "operation"
for lines in sizes:
    head += " | %7s %8s %5s" % ("window", "terminal", "w/t")
print(" " * 31 + "".join(" | %-22s" % ("%d lines" % lines) for lines in sizes) +
      (" | per-line growth" if len(sizes) > 1 else ""))
print(head + (" | %7s %8s" % ("window", "terminal") if len(sizes) > 1 else ""))
for label, key in rows:
    line = "%-30s" % label
    for lines in sizes:
        w, t = table[lines][0][key], table[lines][1][key]
        line += " | %7.1f %8.1f %5s" % (w, t, "%.2f" % (w / t) if t > 0 else "-")
    if len(sizes) > 1 and key != "save_peak_mb":
        a, b = sizes[-2], sizes[-1]
        growth = lambda side: (table[b][side][key] / b) / (table[a][side][key] / a) \
            if table[a][side][key] > 0 else float("nan")
        line += " | %7.2f %8.2f" % (growth(0), growth(1))
    print(line)
for lines in sizes:
    size = os.path.getsize(os.path.join(work, "p%d" % lines, "drive_c", "windows", "logger.ini"))
    print("%d lines: logger.ini %.1f MB; save peak / file size: window %.1f, terminal %.1f" %
          (lines, size / 1048576, table[lines][0]["save_peak_mb"] * 1048576 / size,
           table[lines][1]["save_peak_mb"] * 1048576 / size))
PY
