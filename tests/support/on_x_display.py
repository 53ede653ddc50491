#!/usr/bin/env python3
"""Runs a command on a private X display, with Qt's xcb platform: what the offscreen platform cannot
show, such as a clipboard that no program owns. The server picks a free display itself, so runs in
parallel never meet. Exits 77 (skipped) where Xvfb is not installed."""
import os
import shutil
import subprocess
import sys


def main():
    if len(sys.argv) < 2:
        print("usage: on_x_display.py COMMAND [ARGUMENTS...]", file=sys.stderr)
        return 2
    xvfb = shutil.which("Xvfb")
    if not xvfb:
        print("Xvfb is not installed: skipped")
        return 77
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        [xvfb, "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    # The server writes its display number once it takes connections; nothing if it fails to start.
    with os.fdopen(read_end) as announced:
        display = announced.readline().strip()
    try:
        if not display:
            print("Xvfb did not start", file=sys.stderr)
            return 1
        env = dict(os.environ, DISPLAY=":" + display, QT_QPA_PLATFORM="xcb")
        env.pop("WAYLAND_DISPLAY", None)
        return subprocess.call(sys.argv[1:], env=env)
    finally:
        server.terminate()
        server.wait()


if __name__ == "__main__":
    sys.exit(main())
