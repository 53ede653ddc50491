#!/usr/bin/env python3
"""Runs a command on a private X display (Xvfb), with Qt's xcb platform: what the offscreen platform
cannot show, such as a clipboard that no program owns. Exits 77 (skipped) where Xvfb is not
installed."""
import os
import random
import shutil
import subprocess
import sys


def display_in_use(number):
    """Whether a server holds the display: its lock file, or its socket, named or abstract (a server
    whose lock file was removed still answers on its sockets)."""
    if os.path.exists("/tmp/.X%d-lock" % number) or os.path.exists("/tmp/.X11-unix/X%d" % number):
        return True
    try:
        with open("/proc/net/unix") as sockets:
            return any(line.rstrip().endswith("/tmp/.X11-unix/X%d" % number) for line in sockets)
    except OSError:
        return False


def start_server(xvfb):
    """A server on a display no other server holds, and its display number once it takes clients."""
    first = random.randrange(100, 900)
    for number in list(range(first, 900)) + list(range(100, first)):
        if display_in_use(number):
            continue
        read_end, write_end = os.pipe()
        server = subprocess.Popen(
            [xvfb, ":%d" % number, "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        # The server writes its display number once it takes connections; nothing when another
        # server took the display first.
        with os.fdopen(read_end) as announced:
            if announced.readline().strip() == str(number):
                return server, number
        server.wait()
    return None, None


def main():
    if len(sys.argv) < 2:
        print("usage: on_x_display.py COMMAND [ARGUMENTS...]", file=sys.stderr)
        return 2
    xvfb = shutil.which("Xvfb")
    if not xvfb:
        print("Xvfb is not installed: skipped")
        return 77
    server, number = start_server(xvfb)
    if not server:
        print("no X display could be started", file=sys.stderr)
        return 1
    try:
        env = dict(os.environ, DISPLAY=":%d" % number, QT_QPA_PLATFORM="xcb")
        env.pop("WAYLAND_DISPLAY", None)
        return subprocess.call(sys.argv[1:], env=env)
    finally:
        server.terminate()
        server.wait()


if __name__ == "__main__":
    sys.exit(main())
