"""The window program on a real X server with a window manager: what only a
display shows. Starts its own Xvfb and openbox and ends with status 77
(skipped) when either, or xdotool, is missing.

- Plain letters answer a message box: N at "Save Changes?" ends the program
  without saving, Y saves first.
- A display that opens shows the window (no fall-back to the terminal);
  --answer runs the terminal even so.

Usage: python3 xvfbwindows.py PROGRAM FIXTURE
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIPPED = 77
TIMEOUT = 30


def fail(message):
    print(f"FAIL: {message}")
    sys.exit(1)


class Display:
    """A private Xvfb with openbox on it."""

    def __init__(self):
        read, write = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as numbers:
            number = numbers.readline().strip()
        if not number:
            fail("Xvfb did not start")
        self.env = dict(os.environ, DISPLAY=f":{number}", QT_QPA_PLATFORM="xcb")
        self.env.pop("WAYLAND_DISPLAY", None)
        # openbox runs its start-up command once it manages the screen.
        ready = os.path.join(tempfile.mkdtemp(), "ready")
        self.manager = subprocess.Popen(["openbox", "--startup", f"touch {ready}"], env=self.env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + TIMEOUT
        while not os.path.exists(ready):
            if time.monotonic() > deadline:
                fail("openbox did not start")
            time.sleep(0.02)
        shutil.rmtree(os.path.dirname(ready))

    def press(self, process, title, *keys):
        """Waits for a shown window of that title, activates it, presses keys."""
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline and process.poll() is None:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", title],
                                   env=self.env, capture_output=True, text=True).stdout.split()
            if found:
                subprocess.run(["xdotool", "windowactivate", "--sync", found[0]], env=self.env)
                subprocess.run(["xdotool", "key", "--clearmodifiers", *keys], env=self.env)
                return
            time.sleep(0.05)
        fail(f"no window {title!r} appeared (status {process.poll()}): {process.communicate()}"
             if process.poll() is not None else f"no window {title!r} appeared")

    def stop(self):
        for process in (self.manager, self.server):
            process.terminate()
            process.wait()


def prefix_with(work, fixture):
    prefix = os.path.join(work, "prefix")
    shutil.rmtree(prefix, ignore_errors=True)
    os.makedirs(os.path.join(prefix, "dosdevices", "c:", "windows"))
    os.makedirs(os.path.join(prefix, "dosdevices", "d:", "Recordings"))
    shutil.copy(fixture, os.path.join(prefix, "dosdevices", "c:", "windows", "logger.ini"))
    return prefix


def start(display, program, prefix, *arguments):
    return subprocess.Popen([program, *arguments], env=dict(display.env, WINEPREFIX=prefix),
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)


def finish(process, stdin=""):
    try:
        output, errors = process.communicate(stdin, timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        process.kill()
        fail("the program did not end")
    return process.returncode, output, errors


def letters_answer_message_boxes(display, program, fixture, work):
    for letter, saved in (("n", False), ("y", True)):
        prefix = prefix_with(work, fixture)
        ini = os.path.join(prefix, "dosdevices", "c:", "windows", "logger.ini")
        with open(ini, "rb") as file:
            before = file.read()
        process = start(display, program, prefix)
        display.press(process, "^Tavrin", "alt+l")         # Rename Lines: changes may exist
        display.press(process, "^Line Settings$", "alt+o")
        display.press(process, "^Tavrin", "alt+x")         # Exit asks "Save Changes?"
        display.press(process, "^Confirm$", letter)
        status, _, errors = finish(process)
        with open(ini, "rb") as file:
            after = file.read()
        if status != 0 or (after != before) != saved:
            fail(f"{letter} at Save Changes?: status {status}, saved {after != before}: {errors}")
        print(f"ok: {letter} at Save Changes? {'saves' if saved else 'does not save'}")


def display_that_opens_shows_the_window(display, program, fixture, work):
    prefix = prefix_with(work, fixture)
    process = start(display, program, prefix)
    display.press(process, "^Tavrin", "alt+F4")
    status, output, errors = finish(process)
    if status != 0 or output or "terminal" in errors:
        fail(f"the window did not run: status {status}, {output!r}, {errors!r}")
    print("ok: a display that opens shows the window")

    process = start(display, program, prefix, "--answer", "save-changes=no")
    status, output, errors = finish(process, "x\n")
    if status != 0 or "Main> " not in output or errors:
        fail(f"--answer did not run the terminal: status {status}, {output!r}, {errors!r}")
    print("ok: --answer runs the terminal beside a display")


def main():
    program, fixture = sys.argv[1:3]
    missing = [tool for tool in ("Xvfb", "openbox", "xdotool") if not shutil.which(tool)]
    if missing:
        print(f"SKIP: {', '.join(missing)} not installed")
        return SKIPPED
    display = Display()
    work = tempfile.mkdtemp()
    try:
        letters_answer_message_boxes(display, program, fixture, work)
        display_that_opens_shows_the_window(display, program, fixture, work)
    finally:
        display.stop()
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
