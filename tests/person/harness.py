"""The person-level test harness: the real program in a real X session.

Each scenario gets a fresh copy of the build's program directory, its own
X server (Xvfb) with a window manager (openbox), and the program started in
it. The scenario then acts as a person does, through the X server only:
keys and text typed by xdotool at human or at scanner speed, mouse clicks
on controls. It reads the outcome from the database file with krxsql, or
from a PDF the program wrote.

Where a control sits on the screen and which control has the keyboard is
asked of the program's widget probe (test builds only), which answers and
never acts. Every wait polls until a condition holds or a deadline passes;
nothing sleeps for a fixed time to let the program catch up.

Screenshots go to <build>/person/<scenario>/: the scenario's own named
shots, and "failure.png" with the probe's view of the focus when it fails.
"""

import contextlib
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import traceback

HUMAN_DELAY_MS = 120   # a person typing
SCANNER_DELAY_MS = 3   # a barcode scanner or a fast typist

DEFAULT_TIMEOUT = 10.0


class ScenarioFailure(AssertionError):
    pass


def _poll(condition, timeout, what):
    """Calls condition() until it gives a true value; that value is returned."""
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            value = condition()
            if value:
                return value
        except (OSError, ValueError, KeyError) as error:
            last_error = error
        if time.monotonic() > deadline:
            detail = f" (last error: {last_error})" if last_error else ""
            raise ScenarioFailure(f"timed out after {timeout:.0f} s waiting for {what}{detail}")
        time.sleep(0.05)


class Database:
    """Reads the program's database file through the krxsql shell."""

    def __init__(self, krxsql, path):
        self.krxsql = krxsql
        self.path = path

    def rows(self, sql):
        """The result rows of one statement as lists of texts (NULL reads as "")."""
        env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")
        result = subprocess.run([self.krxsql, self.path, sql], capture_output=True, env=env, timeout=60)
        out = result.stdout.decode("utf-8")
        if result.returncode != 0 or out.startswith("ERROR"):
            raise ScenarioFailure(f"krxsql failed on {sql!r}: {out}{result.stderr.decode('utf-8', 'replace')}")
        lines = out.rstrip("\n").split("\n")
        # A header line, the rows, then "(N rows)".
        body = lines[1:-1]
        return [[_unescape(v) for v in line.split("\t")] for line in body]

    def dicts(self, sql):
        env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")
        result = subprocess.run([self.krxsql, self.path, sql], capture_output=True, env=env, timeout=60)
        out = result.stdout.decode("utf-8")
        if result.returncode != 0 or out.startswith("ERROR"):
            raise ScenarioFailure(f"krxsql failed on {sql!r}: {out}")
        lines = out.rstrip("\n").split("\n")
        names = [n.lower() for n in lines[0].split("\t")]
        return [dict(zip(names, (_unescape(v) for v in line.split("\t")))) for line in lines[1:-1]]

    def value(self, sql):
        rows = self.rows(sql)
        return rows[0][0] if rows else None

    def execute(self, sql):
        """Changes the file before the program starts (parameters of a scenario)."""
        env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")
        result = subprocess.run([self.krxsql, self.path, sql], capture_output=True, env=env, timeout=60)
        out = result.stdout.decode("utf-8")
        if result.returncode != 0 or not out.startswith("OK"):
            raise ScenarioFailure(f"krxsql failed on {sql!r}: {out}")


def _unescape(text):
    return text.replace("\\t", "\t").replace("\\n", "\n").replace("\\r", "\r")


def sql_text(value):
    """A value as an SQL string literal, quotes doubled."""
    return "'" + value.replace("'", "''") + "'"


class Probe:
    """Asks the program's widget probe; one request, one JSON answer."""

    def __init__(self, path):
        self.path = path
        self.sock = None
        self.buffer = b""

    def ask(self, request):
        if self.sock is None:
            self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            self.sock.settimeout(10)
            self.sock.connect(self.path)
        self.sock.sendall(request.encode("utf-8") + b"\n")
        while b"\n" not in self.buffer:
            chunk = self.sock.recv(65536)
            if not chunk:
                self.close()
                raise OSError("probe closed the connection")
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        return json.loads(line.decode("utf-8"))

    def close(self):
        if self.sock is not None:
            self.sock.close()
        self.sock = None
        self.buffer = b""


class Session:
    """The program running in its own X session, on a fresh program directory.

    texts: every non-ASCII text the scenario will type. Their characters get
    keys of their own in the X keyboard map before the program starts, so
    typing them at any speed needs no remapping on the fly.
    """

    def __init__(self, name, texts=(), before_start=None, login=True):
        self.name = name
        self.build_dir = os.environ["VELMOR_BUILD_DIR"]
        self.shots_dir = os.path.join(self.build_dir, "person", name)
        shutil.rmtree(self.shots_dir, ignore_errors=True)
        os.makedirs(self.shots_dir)
        self.work = tempfile.mkdtemp(prefix=f"velmor-{name}-")
        self.program_dir = os.path.join(self.work, "program")
        shutil.copytree(os.path.join(self.build_dir, "program"), self.program_dir)
        self.db = Database(os.path.join(self.build_dir, "bin", "krxsql"),
                           os.path.join(self.program_dir, "data", "cpbill"))
        self.texts = list(texts)
        self.mapped = set()
        self.before_start = before_start
        self.login = login
        self.processes = []
        self.log_path = os.path.join(self.shots_dir, "program.log")
        self.env = None
        self.probe = None
        self.program = None

    # ---- the session's life ---------------------------------------------------------------------------

    def __enter__(self):
        try:
            if self.before_start:
                self.before_start(self.db)
            self._start_x()
            self._map_characters()
            self.start_program()
            if self.login:
                self.log_in()
        except BaseException:
            self._record_failure()
            self._stop()
            raise
        return self

    def __exit__(self, kind, error, tb):
        if kind is not None:
            self._record_failure()
        self._stop()
        return False

    def _start_x(self):
        read_fd, write_fd = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x800x24",
                                 "-nolisten", "tcp", "-noreset"],
                                pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(xvfb)
        os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            display = pipe.readline().strip()
        if not display:
            raise ScenarioFailure("Xvfb did not start")
        self.display = ":" + display
        self.env = dict(os.environ, DISPLAY=self.display)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.env.pop("QT_QPA_PLATFORM", None)
        wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(wm)
        _poll(lambda: subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                                     capture_output=True).stdout.find(b"window id") >= 0,
              DEFAULT_TIMEOUT, "the window manager")

    def _map_characters(self):
        wanted = sorted({c for text in self.texts for c in text if ord(c) > 126})
        self.mapped = set(wanted)
        if not wanted:
            return
        keymap = subprocess.run(["xmodmap", "-pke"], env=self.env, capture_output=True, text=True).stdout
        free = []
        for line in keymap.splitlines():
            parts = line.split()
            code = int(parts[1])
            symbols = parts[3:]
            if code >= 100 and all(s == "NoSymbol" or s.startswith("XF86") for s in symbols):
                free.append(code)
        if len(free) < len(wanted):
            raise ScenarioFailure(f"{len(wanted)} characters to map but only {len(free)} free keys")
        expressions = []
        for code, char in zip(free, wanted):
            symbol = f"U{ord(char):04X}"
            expressions += ["-e", f"keycode {code} = {symbol} {symbol}"]
        subprocess.run(["xmodmap"] + expressions, env=self.env, check=True)

    def start_program(self):
        probe_path = os.path.join(self.work, "probe.socket")
        # A temporary folder of its own makes the program a desktop session of
        # its own: the single-instance channel lives there, so scenarios
        # running side by side do not find each other's program.
        env = dict(self.env, VELMOR_WIDGET_PROBE=probe_path, ASAN_OPTIONS="detect_leaks=0",
                   LANG="zh_CN.UTF-8", LC_ALL="C.UTF-8", TMPDIR=self.work)
        log = open(self.log_path, "ab")
        self.program = subprocess.Popen([os.path.join(self.program_dir, "velmor")], cwd=self.program_dir,
                                        env=env, stdout=log, stderr=subprocess.STDOUT)
        self.processes.append(self.program)
        self.probe = Probe(probe_path)
        _poll(lambda: self._program_alive() and os.path.exists(probe_path), 60, "the program's probe")

    def log_in(self):
        """The login window comes first; the initial user has no password."""
        self.wait_window("登录")
        self.wait_focus("edPassword")
        self.key("Return")
        self.wait_window("Velmor科技 - 电缆销售开单系统")

    def quit_program(self):
        """Ends the program as the window manager's close does, answering its question."""
        self.program.send_signal(signal.SIGTERM)
        self.program.wait(timeout=30)

    def _program_alive(self):
        if self.program.poll() is not None:
            raise ScenarioFailure(f"the program ended with status {self.program.returncode}; see {self.log_path}")
        return True

    def _stop(self):
        if self.probe:
            self.probe.close()
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        shutil.rmtree(self.work, ignore_errors=True)

    def _record_failure(self):
        with contextlib.suppress(Exception):
            self.shot("failure")
        with contextlib.suppress(Exception):
            with open(os.path.join(self.shots_dir, "failure-focus.json"), "w") as out:
                json.dump({"focus": self.probe.ask("focus"), "keys": self.probe.ask("keys")["keys"]},
                          out, ensure_ascii=False, indent=1)
        print(f"screenshots and program log kept in {self.shots_dir}", file=sys.stderr)

    # ---- looking ------------------------------------------------------------------------------------------

    def shot(self, label):
        """Saves a screenshot of the whole screen as <label>.png."""
        path = os.path.join(self.shots_dir, f"{label}.png")
        subprocess.run(["import", "-display", self.display, "-window", "root", path],
                       env=self.env, check=True, capture_output=True)
        return path

    def find(self, path):
        return self.probe.ask(f"find {path}")

    def focus(self):
        return self.probe.ask("focus")

    def grid(self, path):
        return self.probe.ask(f"grid {path}")

    def cell(self, grid, col, row):
        return self.probe.ask(f"cell {grid} {col} {row}")

    def prop(self, path, name):
        """A Qt property of a widget, as text (None when it has none)."""
        answer = self.probe.ask(f"property {path} {name}")
        return answer.get("value") if answer.get("found") else None

    def x_focus_title(self):
        """The title of the window that has the X server's keyboard focus."""
        result = subprocess.run(["xdotool", "getwindowfocus", "getwindowname"], env=self.env,
                                capture_output=True, text=True)
        return result.stdout.strip()

    def _wait_keyboard_in(self, title, timeout):
        # The program makes a new window active before the window manager
        # hands it the keyboard; keys pressed in between go to the old one.
        _poll(lambda: self.x_focus_title() == title, timeout,
              f"the keyboard in the window {title!r} (it is in {self.x_focus_title()!r})")

    def wait_window(self, title_part, timeout=DEFAULT_TIMEOUT):
        """Waits until the active window's title holds title_part and the
        window has the keyboard."""
        def active():
            self._program_alive()
            window = self.focus().get("activeWindow")
            return window if window and title_part in window.get("text", "") else None
        window = _poll(active, timeout, f"an active window titled {title_part!r}")
        self._wait_keyboard_in(window["text"], timeout)
        return window

    def wait_focus(self, name, timeout=DEFAULT_TIMEOUT):
        """Waits until the widget named `name` (or a child of it) has the keyboard."""
        def focused():
            self._program_alive()
            answer = self.focus()
            chain = answer.get("chain", "").split("/")
            return answer if name in chain else None
        return _poll(focused, timeout, f"the keyboard in {name!r} (now in {self.focus().get('chain')!r})")

    def wait_message(self, text_part, timeout=DEFAULT_TIMEOUT):
        """Waits for a message box whose text holds text_part and which has
        the keyboard (a key pressed before the window manager hands it over
        goes elsewhere); returns its text."""
        def shown():
            self._program_alive()
            answer = self.focus()
            modal = answer.get("activeModal") or {}
            active = answer.get("activeWindow") or {}
            message = modal.get("message")
            if message is None or text_part not in message or active.get("id") != modal.get("id"):
                return None
            return modal
        modal = _poll(shown, timeout, f"a message holding {text_part!r} "
                      f"(shown: {(self.focus().get('activeModal') or {}).get('message')!r})")
        self._wait_keyboard_in(modal["window"], timeout)
        return modal["message"]

    def no_message(self):
        """True when no message box is open."""
        return "message" not in (self.focus().get("activeModal") or {})

    def wait_for(self, condition, what, timeout=DEFAULT_TIMEOUT):
        return _poll(condition, timeout, what)

    def wait_text(self, path, text, timeout=DEFAULT_TIMEOUT):
        return _poll(lambda: self.find(path).get("text") == text, timeout,
                     f"{path} to show {text!r} (shows {self.find(path).get('text')!r})")

    def wait_cell(self, grid, col, row, text, timeout=DEFAULT_TIMEOUT):
        return _poll(lambda: self.cell(grid, col, row).get("text") == text, timeout,
                     f"cell ({col}, {row}) of {grid} to hold {text!r} "
                     f"(holds {self.cell(grid, col, row).get('text')!r})")

    # ---- acting -------------------------------------------------------------------------------------------

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=self.env, check=True, capture_output=True)

    def key(self, *keys, delay_ms=HUMAN_DELAY_MS):
        """Presses keys by their X names: "Return", "F3", "ctrl+s", "Down"."""
        self.xdotool("key", "--delay", str(delay_ms), *keys)

    def type(self, text, delay_ms=HUMAN_DELAY_MS):
        # xdotool would remap a key for a character the keyboard map lacks
        # while typing, and keys can then arrive as the wrong character.
        unmapped = {c for c in text if ord(c) > 126} - self.mapped
        if unmapped:
            raise ScenarioFailure(f"{''.join(sorted(unmapped))!r} not in the session's texts")
        self.xdotool("type", "--delay", str(delay_ms), text)

    def _click_at(self, x, y, button=1, repeat=1):
        self.xdotool("mousemove", "--sync", str(x), str(y))
        self.xdotool("click", "--repeat", str(repeat), "--delay", "80", str(button))

    def _centre(self, rect):
        if not rect.get("found"):
            raise ScenarioFailure(f"nothing to click: {rect}")
        return rect["x"] + rect["w"] // 2, rect["y"] + rect["h"] // 2

    def click(self, path, button=1, repeat=1):
        """Clicks the middle of the named control, once it is shown and enabled."""
        widget = _poll(lambda: (lambda w: w if w.get("visible") and w.get("enabled") else None)(self.find(path)),
                       DEFAULT_TIMEOUT, f"{path} to be shown and enabled")
        self._click_at(*self._centre(widget), button=button, repeat=repeat)

    def double_click(self, path):
        self.click(path, repeat=2)

    def drag(self, start, end, steps=8):
        """Drags with the left button from one screen point to another, as a
        hand does: press, a few moves on the way, release."""
        (x0, y0), (x1, y1) = start, end
        self.xdotool("mousemove", "--sync", str(round(x0)), str(round(y0)))
        self.xdotool("mousedown", "1")
        for step in range(1, steps + 1):
            x = x0 + (x1 - x0) * step / steps
            y = y0 + (y1 - y0) * step / steps
            self.xdotool("mousemove", "--sync", str(round(x)), str(round(y)))
        self.xdotool("mouseup", "1")

    def click_cell(self, grid, col, row, repeat=1):
        rect = _poll(lambda: (lambda c: c if c.get("shown") else None)(self.cell(grid, col, row)),
                     DEFAULT_TIMEOUT, f"cell ({col}, {row}) of {grid} to be shown")
        self._click_at(*self._centre(rect), repeat=repeat)

    def click_item(self, view, text, repeat=1):
        """Clicks the item showing `text` in a list, tree, drop-down list, menu or tab bar."""
        rect = _poll(lambda: (lambda r: r if r.get("found") else None)(self.probe.ask(f"item {view} {text}")),
                     DEFAULT_TIMEOUT, f"the item {text!r} in {view}")
        self._click_at(*self._centre(rect), repeat=repeat)


def run(scenarios):
    """The entry of a scenario file: runs the scenario named on the command line."""
    if len(sys.argv) != 2 or sys.argv[1] not in scenarios:
        print(f"usage: {sys.argv[0]} {'|'.join(scenarios)}", file=sys.stderr)
        sys.exit(2)
    started = time.monotonic()
    try:
        scenarios[sys.argv[1]]()
    except Exception:
        traceback.print_exc()
        print(f"FAILED after {time.monotonic() - started:.1f} s", file=sys.stderr)
        sys.exit(1)
    print(f"passed in {time.monotonic() - started:.1f} s")
