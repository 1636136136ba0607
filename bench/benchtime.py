"""Timing shared by the benchmark scripts that run the program repeatedly."""
import os, statistics, subprocess, sys, time


def medians(binary, args, prefix, runs):
    """Median wall-clock and CPU (user + system) milliseconds of the runs."""
    env = dict(os.environ, WINEPREFIX=prefix)
    wall, cpu = [], []
    for _ in range(runs):
        start = time.perf_counter()
        child = subprocess.Popen([binary] + args, env=env, stdout=subprocess.DEVNULL)
        _, status, usage = os.wait4(child.pid, 0)
        wall.append((time.perf_counter() - start) * 1000)
        cpu.append((usage.ru_utime + usage.ru_stime) * 1000)
        if os.waitstatus_to_exitcode(status) != 0:
            sys.exit("%s %s failed" % (binary, " ".join(args)))
    return statistics.median(wall), statistics.median(cpu)
