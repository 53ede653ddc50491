"""One real X display for one scenario of the desktop tier.

Xvfb with openbox, a private home and XDG folders, the keyboard layout and locale of the scenario, a
clipboard that is empty or holds a text, and the program as built. Keys go through the X server
(XTest, by xdotool) as a keyboard sends them, Shift and AltGr pressed as the layout needs. Every wait
is for a window, the keyboard focus, a file or the program's end, with a generous deadline; none is
for a fixed time.
"""

import os
import re
import select
import shutil
import signal
import struct
import subprocess
import time
import xml.etree.ElementTree as ElementTree
import zlib

# Any single wait: long enough for a loaded machine, short enough to fail a scenario in time.
DEADLINE = 40.0
# Between two keys of one xdotool call, in milliseconds: what a fast typist leaves.
KEY_DELAY = "15"


class Failure(Exception):
    """What a scenario found wrong, in the words of its check."""


class Findings:
    """What the checks of a scenario found wrong. A check goes on after a wrong finding, so that one run
    tells every fault on its road; a wait that runs out, or the program's end, stops the scenario."""

    def __init__(self):
        self.wrong = []

    def check(self, condition, message):
        if not condition:
            self.wrong.append(message)
        return condition

    def equal(self, found, expected, what):
        return self.check(found == expected, f"{what}: expected {expected!r}, found {found!r}")


class Desktop:
    def __init__(self, work, layout, locale):
        self.work = work
        self.layout = layout
        self.home = os.path.join(work, "home")
        self.data = os.path.join(self.home, ".local", "share")
        self.config = os.path.join(self.home, ".config")
        self.data_folder = os.path.join(self.data, "Norlix", "TessamondMapa")
        self.program = None
        self.main = None
        # What was done, for the failure's message, and the screen at the last window reached, which is
        # all a crash leaves to see.
        self.actions = []
        self.last_screen = None
        self._ending = False
        self._xvfb = self._wm = self._clipboard = None
        self._log = os.path.join(work, "program.log")
        runtime = os.path.join(work, "runtime")
        for folder in (self.data, self.config, os.path.join(self.home, ".cache"), runtime):
            os.makedirs(folder, exist_ok=True)
        os.chmod(runtime, 0o700)
        # Nothing of the caller's session: its display, its bus, its Qt settings.
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.home,
            "XDG_DATA_HOME": self.data,
            "XDG_CONFIG_HOME": self.config,
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_RUNTIME_DIR": runtime,
            "LANG": locale,
            "LC_ALL": locale,
            "QT_QPA_PLATFORM": "xcb",
        }
        if "TZ" in os.environ:
            self.env["TZ"] = os.environ["TZ"]

    # ---- The display ----

    def __enter__(self):
        try:
            self._start_display()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()

    def _start_display(self):
        # Xvfb picks a free display number itself and writes it once it takes connections. No
        # auto-repeat: on a loaded machine the release of a key typed may come late enough to repeat it.
        read, write = os.pipe()
        self._xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-dpi", "96", "-nolisten", "tcp",
             "-noreset", "-r"], pass_fds=[write], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        end = time.monotonic() + DEADLINE
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([read], [], [], max(0.0, end - time.monotonic()))
            chunk = os.read(read, 16) if ready else b""
            if not chunk:
                os.close(read)
                raise Failure("Xvfb did not start")
            number += chunk
        os.close(read)
        self.env["DISPLAY"] = ":" + number.decode().strip()
        # openbox as installed (its own configuration: the private home has none), as a clinic's desktop
        # runs it; none of its keys is one the scenarios send.
        self._wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
        self.wait("the window manager",
                  lambda: "window id" in self._x(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check_rc=False))
        self.set_layout(self.layout)

    def set_layout(self, layout):
        """The keyboard layout of the X server, as the desktop's keyboard setting sets it."""
        self._x(["setxkbmap", layout])
        self.wait(f"the keyboard layout {layout}",
                  lambda: re.search(r"^layout:\s+" + re.escape(layout) + "$", self._x(["setxkbmap", "-query"]), re.M))
        self.layout = layout
        self.actions.append(f"{layout} keyboard")

    def close(self):
        for process in (self.program, self._clipboard, self._wm, self._xvfb):
            if process and process.poll() is None:
                process.terminate()
                try:
                    process.wait(DEADLINE)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()

    def _x(self, command, check_rc=True):
        done = subprocess.run(command, env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=DEADLINE)
        if check_rc and done.returncode != 0:
            raise Failure(f"{' '.join(command)}: {done.stderr.decode(errors='replace').strip()}")
        return done.stdout.decode(errors="replace")

    # ---- The program ----

    def start(self, program, *arguments):
        with open(self._log, "ab") as log:
            # Started in its home, where a file dialog opens: a file name typed alone lands there.
            self.program = subprocess.Popen([program, *arguments], env=self.env, cwd=self.home, stdout=log,
                                            stderr=subprocess.STDOUT)
        self.main = self.expect("Tessamond ZUVO")
        return self.main

    def alive(self):
        """Fails the scenario at once when the program has ended, unless it was told to."""
        if self.program is None or self.program.poll() is None or self._ending:
            return
        code = self.program.returncode
        how = f"with signal {signal.Signals(-code).name}" if code < 0 else f"with exit code {code}"
        raise Failure(f"the program ended {how}")

    def program_output(self):
        try:
            with open(self._log, encoding="utf-8", errors="replace") as log:
                return log.read()
        except OSError:
            return ""

    def wait_exit(self):
        """Waits for the program to end by itself, as it does when its window is closed, and for its
        exit code to be 0."""
        end = time.monotonic() + DEADLINE
        while self.program.poll() is None:
            if time.monotonic() > end:
                raise Failure(f"waited {DEADLINE:.0f} s for the program to end")
            time.sleep(0.05)
        self.actions.append("the program ended")
        if self.program.returncode:
            self.alive()
        self._ending = True

    def quit(self):
        """Ends the program as the desktop does at logout, and waits for it."""
        self.alive()
        self.program.terminate()
        self.program.wait(DEADLINE)

    # ---- Waiting ----

    def wait(self, what, probe, deadline=DEADLINE):
        end = time.monotonic() + deadline
        while True:
            self.alive()
            found = probe()
            if found:
                return found
            if time.monotonic() > end:
                raise Failure(f"waited {deadline:.0f} s for {what}")
            time.sleep(0.05)

    def focused(self):
        """The id and name of the window with the keyboard focus; (None, None) when none has it."""
        def output(command):
            done = subprocess.run(command, env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                  timeout=DEADLINE)
            return done.stdout.decode(errors="replace").strip() if done.returncode == 0 else None
        window = output(["xdotool", "getwindowfocus"])
        if not window or not window.isdigit():
            return None, None
        # None when the window went meanwhile.
        return int(window), output(["xdotool", "getwindowname", window])

    def expect(self, title, other_than=None, prefix=False):
        """Waits for a window of that title to hold the keyboard focus (a new dialog, or the focus back
        after one closed) and answers its id. other_than: a window of the same title that does not count
        (the main window, titled as the message boxes are); prefix: the title begins so."""
        def probe():
            window, name = self.focused()
            matches = name is not None and (name.startswith(title) if prefix else name == title)
            return window if matches and window != other_than else None
        window = self.wait(f'the window "{title}{"..." if prefix else ""}" to hold the keyboard focus', probe)
        self.actions.append(f'"{title}" holds the focus')
        self.last_screen = self._capture()
        return window

    def wait_window(self, title):
        """Waits for a window of that title to have been shown, whether it still shows or not, and answers
        its id: a window the program shows for a moment is made at its first show and kept."""
        def probe():
            # xdotool's search fails when a window goes while it looks: the next probe looks again.
            found = self._x(["xdotool", "search", "--name", "^ *" + re.escape(title.strip()) + " *$"],
                            check_rc=False).split()
            return int(found[0]) if found and found[0].isdigit() else None
        window = self.wait(f'the window "{title}"', probe)
        self.actions.append(f'"{title}" was shown')
        return window

    def expect_other(self, than, not_titled=()):
        """Waits for a window other than that one, and not of those titles, to hold the keyboard focus (a
        dialog whose title is not the program's: the file dialog) and answers its id."""
        def probe():
            window, name = self.focused()
            return window if window not in (None, than) and name is not None and name not in not_titled else None
        window = self.wait("a dialog to hold the keyboard focus", probe)
        self.actions.append("a dialog holds the focus")
        self.last_screen = self._capture()
        return window

    def expect_main(self):
        """Waits for the main window, whatever its title, to hold the keyboard focus."""
        def probe():
            return self.focused()[0] == self.main
        self.wait("the main window to hold the keyboard focus", probe)
        self.actions.append("the main window holds the focus")
        self.last_screen = self._capture()

    def expect_question(self, title="Tessamond ZUVO"):
        """A message box of the program, titled as the main window (which is not it) unless it has a
        title of its own."""
        return self.expect(title, other_than=self.main)

    def wait_file(self, path, what=None):
        return self.wait(what or f"the file {path}", lambda: os.path.exists(path) and path)

    def wait_pdf(self, path):
        """Waits for a PDF to be written whole: it is written in place, and ends with its end mark."""
        def whole():
            try:
                with open(path, "rb") as pdf:
                    pdf.seek(0, os.SEEK_END)
                    pdf.seek(max(0, pdf.tell() - 32))
                    return pdf.read().rstrip().endswith(b"%%EOF")
            except OSError:
                return False
        return self.wait(f"the PDF {path} written whole", whole)

    # ---- The keyboard, the mouse and the clipboard ----

    def geometry(self, window):
        """x, y, width and height of the window's inside on the screen (xdotool's own answer counts the
        window manager's frame twice)."""
        info = self._x(["xwininfo", "-id", str(window)])
        number = lambda label: int(re.search(label + r":\s+(-?\d+)", info).group(1))
        return number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"), number("Height")

    def click(self, x, y):
        self.alive()
        self.actions.append(f"click at {x},{y}")
        # --sync waits for the pointer to leave where it was: with the pointer already there it waits
        # until xdotool gives up, some 15 s.
        where = dict(re.findall(r"^(X|Y)=(\d+)$", self._x(["xdotool", "getmouselocation", "--shell"]), re.M))
        sync = [] if (where.get("X"), where.get("Y")) == (str(x), str(y)) else ["--sync"]
        self._x(["xdotool", "mousemove", *sync, str(x), str(y), "click", "1"])

    def type(self, text):
        self.alive()
        self.actions.append(f"typed {text!r}")
        self._x(["xdotool", "type", "--delay", KEY_DELAY, "--", text])

    def key(self, *keys):
        self.alive()
        self.actions.append("keys " + " ".join(keys))
        self._x(["xdotool", "key", "--delay", KEY_DELAY, *keys])

    def clipboard(self, text):
        """The clipboard holds the text, or nothing at all (None), as after logging in."""
        if self._clipboard:
            self._clipboard.terminate()
            self._clipboard.wait(DEADLINE)
            self._clipboard = None
        if text is not None:
            self._clipboard = subprocess.Popen(["xclip", "-selection", "clipboard", "-quiet"], env=self.env,
                                               stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                               stderr=subprocess.DEVNULL)
            self._clipboard.stdin.write(text.encode())
            self._clipboard.stdin.close()
        self.wait("the clipboard to hold " + (repr(text) if text is not None else "nothing"),
                  lambda: self._clipboard_text() == text)

    def _clipboard_text(self):
        done = subprocess.run(["xclip", "-selection", "clipboard", "-o"], env=self.env, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, timeout=DEADLINE)
        # None when nothing owns the clipboard.
        return done.stdout.decode(errors="replace") if done.returncode == 0 else None

    # ---- What the program wrote ----

    def data_file(self, name):
        return os.path.join(self.data_folder, name)

    def study(self, study_id):
        """The study file of that id, parsed."""
        path = self.data_file(f"{study_id:08d}.mapa")
        self.wait_file(path)
        return ElementTree.parse(path).getroot()

    def index(self, name):
        return ElementTree.parse(self.data_file(name)).getroot()

    def pdf_text(self, path):
        done = subprocess.run(["pdftotext", "-layout", "-enc", "UTF-8", path, "-"], stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=DEADLINE)
        if done.returncode != 0:
            raise Failure(f"pdftotext {path}: {done.stderr.decode(errors='replace').strip()}")
        return done.stdout.decode(errors="replace")

    # ---- Screenshots ----

    def screenshot(self, path):
        """The screen as a PNG; once the program has ended, the screen at the last window it reached.
        Answers which of the two it wrote."""
        live = self.program is None or self.program.poll() is None
        screen = self._capture() if live else self.last_screen
        if screen is None:
            return None
        _write_png(path, *screen)
        return "the screen at the failure" if live else "the last screen before the program ended"

    def _capture(self):
        """Width, height and RGB bytes of the screen. Each window is read on its own and laid over the
        root in stacking order: Xvfb's image of the root leaves some windows black."""
        width, height, pixels = self._dump(None)
        stacking = self._x(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"], check_rc=False)
        for window in re.findall(r"0x[0-9a-f]+", stacking):
            info = self._x(["xwininfo", "-id", window], check_rc=False)
            if "IsViewable" not in info:
                continue
            dump = self._dump(window)
            if dump is None:
                continue  # gone meanwhile
            w, h, image = dump
            x, y = (int(re.search(rf"Absolute upper-left {axis}:\s+(-?\d+)", info).group(1)) for axis in "XY")
            left, right = max(0, -x), min(w, width - x)
            for row in range(max(0, -y), min(h, height - y)):
                if left < right:
                    start = ((y + row) * width + x) * 3
                    pixels[start + left * 3:start + right * 3] = image[(row * w + left) * 3:(row * w + right) * 3]
        return width, height, pixels

    def _dump(self, window):
        """Width, height and RGB bytes of a window (None: the root), or None once that window no longer
        shows. xwd walks the window tree below it first and fails when any window of the tree goes
        meanwhile, as the program's windows do: it is then asked again."""
        command = ["xwd", "-silent", *(["-id", window] if window else ["-root"])]
        end = time.monotonic() + DEADLINE
        while True:
            done = subprocess.run(command, env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                  timeout=DEADLINE)
            if done.returncode == 0:
                return _xwd(done.stdout)
            if window and "IsViewable" not in self._x(["xwininfo", "-id", window], check_rc=False):
                return None
            if time.monotonic() > end:
                raise Failure(f"{' '.join(command)}: {done.stderr.decode(errors='replace').strip()}")
            time.sleep(0.05)


def _xwd(data):
    """Width, height and RGB bytes of an xwd dump of a true-colour window."""
    field = struct.unpack(">25I", data[:100])
    header, width, height, byte_order, bits_per_pixel, stride = field[0], field[4], field[5], field[7], field[11], field[12]
    masks, colours = field[14:17], field[19]
    body = data[header + colours * 12:]
    step = bits_per_pixel // 8

    def offset(mask):
        shift = (mask & -mask).bit_length() - 1
        return shift // 8 if byte_order == 0 else step - 1 - shift // 8

    rgb = bytearray(width * height * 3)
    for row in range(height):
        line = body[row * stride:row * stride + width * step]
        for channel, mask in enumerate(masks):
            rgb[row * width * 3 + channel:(row + 1) * width * 3:3] = line[offset(mask)::step]
    return width, height, rgb


def _write_png(path, width, height, rgb):
    """An 8-bit RGB PNG, written with the standard library alone."""
    rows = b"".join(b"\0" + bytes(rgb[row * width * 3:(row + 1) * width * 3]) for row in range(height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    with open(path, "wb") as png:
        png.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                  + chunk(b"IDAT", zlib.compress(rows, 6)) + chunk(b"IEND", b""))


def clean_folder(path):
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
