"""Start-up time and peak memory of the program's window against a bare Qt
window, under a private X server.

A second yardstick is the bare window holding one read-only text box: what
any window that shows text pays before it is mapped.

Each program is started RUNS times in turn; the time is taken from the start
of the process to the moment the X server maps its first top-level window
(seen as a MapNotify on the root window, so no polling interval blurs it).
The peak resident memory (VmHWM) is read a settling time later, when the
program has done its start-up work, and the program is then ended.
Prints medians and the ratios to the bare window.

Usage: python3 startup.py PROGRAM BARE_WINDOW WINEPREFIX [RUNS]
"""
import ctypes
import os
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

MAP_NOTIFY = 19
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
SETTLE_SECONDS = 0.5
TIMEOUT_SECONDS = 20


class XMapEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("event", ctypes.c_ulong), ("window", ctypes.c_ulong),
                ("override_redirect", ctypes.c_int)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xmap", XMapEvent), ("pad", ctypes.c_long * 24)]


def free_display():
    for number in range(90, 200):
        if not os.path.exists(f"/tmp/.X11-unix/X{number}") and \
                not os.path.exists(f"/tmp/.X{number}-lock"):
            return number
    raise SystemExit("no free X display number")


class Server:
    """A private Xvfb, watched for windows being mapped."""

    def __init__(self):
        self.number = free_display()
        self.process = subprocess.Popen(
            ["Xvfb", f":{self.number}", "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.x = ctypes.cdll.LoadLibrary("libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        for name in ("XDefaultRootWindow", "XConnectionNumber", "XPending", "XFlush"):
            getattr(self.x, name).argtypes = [ctypes.c_void_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        self.x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
        deadline = time.monotonic() + 10
        self.display = None
        while not self.display and time.monotonic() < deadline:
            time.sleep(0.05)
            self.display = self.x.XOpenDisplay(f":{self.number}".encode())
        if not self.display:
            raise SystemExit("Xvfb did not start")
        root = self.x.XDefaultRootWindow(self.display)
        self.x.XSelectInput(self.display, root, SUBSTRUCTURE_NOTIFY_MASK)
        self.x.XFlush(self.display)
        self.fd = self.x.XConnectionNumber(self.display)

    def drain(self):
        event = XEvent()
        while self.x.XPending(self.display):
            self.x.XNextEvent(self.display, ctypes.byref(event))

    def wait_for_map(self, deadline):
        """Seconds on the monotonic clock when a top-level window was mapped."""
        event = XEvent()
        while time.monotonic() < deadline:
            while self.x.XPending(self.display):
                self.x.XNextEvent(self.display, ctypes.byref(event))
                if event.type == MAP_NOTIFY and not event.xmap.override_redirect:
                    return time.monotonic()
            select.select([self.fd], [], [], 0.05)
        raise SystemExit("no window was mapped")

    def stop(self):
        self.process.terminate()
        self.process.wait()


def peak_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def run_once(server, command, env):
    server.drain()
    start = time.monotonic()
    child = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    mapped = server.wait_for_map(start + TIMEOUT_SECONDS)
    time.sleep(SETTLE_SECONDS)
    peak = peak_kib(child.pid)
    child.send_signal(signal.SIGTERM)
    child.wait()
    return (mapped - start) * 1000, peak / 1024


def main():
    program, bare, prefix = sys.argv[1:4]
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 5
    server = Server()
    work = tempfile.mkdtemp()
    try:
        # The program may rewrite nothing at start, but runs on a copy all the same.
        scratch = os.path.join(work, "prefix")
        shutil.copytree(prefix, scratch, symlinks=True)
        env = dict(os.environ, DISPLAY=f":{server.number}", WINEPREFIX=scratch,
                   QT_QPA_PLATFORM="xcb")
        env.pop("WAYLAND_DISPLAY", None)
        commands = {"bare": [bare], "text box": [bare, "--text-box"], "program": [program]}
        results = {name: [] for name in commands}
        for command in commands.values():  # warms the page cache
            run_once(server, command, env)
        for _ in range(runs):
            for name, command in commands.items():
                results[name].append(run_once(server, command, env))
    finally:
        server.stop()
        shutil.rmtree(work, ignore_errors=True)

    def median(name, index):
        return statistics.median(result[index] for result in results[name])

    print(f"{'':16}{'mapped after':>14}{'peak memory':>14}{'time ratio':>12}")
    labels = (("bare", "bare window"), ("text box", "with text box"), ("program", "logger-wizard"))
    for name, label in labels:
        print(f"{label:16}{median(name, 0):11.1f} ms{median(name, 1):11.1f} MB"
              f"{median(name, 0) / median('bare', 0):12.2f}")
    print(f"{'ratio':16}{median('program', 0) / median('bare', 0):14.2f}"
          f"{median('program', 1) / median('bare', 1):14.2f}")
    print(f"(medians of {runs} runs each)")


if __name__ == "__main__":
    main()
