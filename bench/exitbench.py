"""How long the window program lingers after its last window has gone.

Under a private Xvfb with openbox, the program is started on a copy of the
demo logger and driven with xdotool down each way of ending it: the Exit
button, the main window's close box (Alt+F4 through the window manager), the
end of an /auto run (every question answered by its default, the line
settings window closed with Ok), and Exit after the help window was open.
The time is taken from the moment the X server unmaps the last window that
was on the screen (an UnmapNotify on the root window) to the moment the
process has ended. Prints the median and the worst of RUNS runs per way.

Usage: python3 exitbench.py PROGRAM WINEPREFIX [RUNS] [--no-auto]
  --no-auto leaves out the /auto run (on files too big to run it quickly).
"""
import ctypes
import os
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from startup import Server, XEvent  # noqa: E402

UNMAP_NOTIFY = 18
TIMEOUT_SECONDS = 30


def xdotool(env, *arguments):
    return subprocess.run(["xdotool", *arguments], env=env, capture_output=True,
                          text=True).stdout.split()


def active_name(env):
    window = xdotool(env, "getactivewindow")
    if not window:
        return ""
    return subprocess.run(["xdotool", "getwindowname", window[0]], env=env,
                          capture_output=True, text=True).stdout.strip()


def press_in(env, title, keys):
    """Activates the first window whose name matches title and presses keys."""
    deadline = time.monotonic() + TIMEOUT_SECONDS
    while time.monotonic() < deadline:
        windows = xdotool(env, "search", "--onlyvisible", "--name", title)
        if windows:
            xdotool(env, "windowactivate", "--sync", windows[0])
            xdotool(env, "key", "--clearmodifiers", *keys)
            return
        time.sleep(0.05)
    raise SystemExit(f"no window named {title!r}")


def drive_exit(env, child):
    press_in(env, "^Tavrin", ["alt+x"])


def drive_close_box(env, child):
    press_in(env, "^Tavrin", ["alt+F4"])


def drive_help_then_exit(env, child):
    press_in(env, "^Tavrin", ["alt+l"])
    press_in(env, "^Line Settings$", ["alt+h"])
    press_in(env, "^Help$", [])
    press_in(env, "^Line Settings$", ["alt+o"])
    time.sleep(0.2)
    press_in(env, "^Tavrin", ["alt+x"])
    press_in(env, "^Confirm$", ["n"])


def drive_auto(env, child):
    """Every question by its default, the line settings window by Ok."""
    deadline = time.monotonic() + TIMEOUT_SECONDS
    while child.poll() is None and time.monotonic() < deadline:
        name = active_name(env)
        if name == "Line Settings":
            xdotool(env, "key", "alt+o")
        elif name in ("Confirm", "Warning", "Information", "Error"):
            xdotool(env, "key", "Return")
        time.sleep(0.1)


WAYS = (("Exit", [], drive_exit), ("close box", [], drive_close_box),
        ("end of /auto", ["/auto"], drive_auto),
        ("Exit after help", [], drive_help_then_exit))


def watch_unmaps(server, stop, unmaps):
    """Records when windows are unmapped, until stop is set."""
    event = XEvent()
    while not stop.is_set():
        while server.x.XPending(server.display):
            server.x.XNextEvent(server.display, ctypes.byref(event))
            if event.type == UNMAP_NOTIFY:
                unmaps.append(time.monotonic())
        select.select([server.fd], [], [], 0.002)


def run_once(server, program, arguments, drive, env):
    server.drain()
    child = subprocess.Popen([program, *arguments], env=env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    server.wait_for_map(time.monotonic() + TIMEOUT_SECONDS)
    time.sleep(0.3)  # the start-up work done
    # The unmaps and the end are taken on threads of their own, so that the
    # driving (xdotool is slow to return) does not blur them.
    stop = threading.Event()
    unmaps = []
    ended = []
    watcher = threading.Thread(target=watch_unmaps, args=(server, stop, unmaps))
    waiter = threading.Thread(target=lambda: (child.wait(), ended.append(time.monotonic())))
    watcher.start()
    waiter.start()
    try:
        drive(env, child)
        waiter.join(TIMEOUT_SECONDS)
        if not ended:
            child.kill()
            raise SystemExit("the program did not end")
    finally:
        stop.set()
        watcher.join()
    before = [t for t in unmaps if t <= ended[0]]
    if not before:
        raise SystemExit("no window was unmapped")
    return (ended[0] - before[-1]) * 1000


def main():
    arguments = [argument for argument in sys.argv[1:] if argument != "--no-auto"]
    program, prefix = arguments[:2]
    runs = int(arguments[2]) if len(arguments) > 2 else 5
    ways = [way for way in WAYS if way[1] != ["/auto"] or "--no-auto" not in sys.argv]
    server = Server()
    work = tempfile.mkdtemp()
    manager = None
    try:
        env = dict(os.environ, DISPLAY=f":{server.number}", QT_QPA_PLATFORM="xcb")
        env.pop("WAYLAND_DISPLAY", None)
        manager = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        time.sleep(0.5)
        results = {name: [] for name, _, _ in ways}
        for _ in range(runs):
            for name, arguments, drive in ways:
                scratch = os.path.join(work, "prefix")
                shutil.rmtree(scratch, ignore_errors=True)
                shutil.copytree(prefix, scratch, symlinks=True)
                os.makedirs(os.path.join(scratch, "dosdevices", "c:", "Logger Audio"),
                            exist_ok=True)
                env["WINEPREFIX"] = scratch
                results[name].append(run_once(server, program, arguments, drive, env))
    finally:
        if manager:
            manager.terminate()
            manager.wait()
        server.stop()
        shutil.rmtree(work, ignore_errors=True)
    print(f"{'last window gone to process end':34}{'median':>10}{'worst':>10}")
    for name, _, _ in ways:
        print(f"{name:34}{statistics.median(results[name]):7.1f} ms"
              f"{max(results[name]):7.1f} ms")
    print(f"(medians and worst of {runs} runs each)")


if __name__ == "__main__":
    main()
