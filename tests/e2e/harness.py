"""Helpers for the end-to-end scripts: run the built binary with its own HOME and
input, make fixture modules with the project's module writer, and report results."""

import atexit
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

BINARY = os.environ.get("MARROWTIDE", "build/marrowtide")
MAKE_MODULE = os.environ.get("MAKE_MODULE", "build/make_module")
DEMO_TUNE = os.environ.get("DEMO_TUNE", "build/examples/demo.xm")
# The decoder the runs use: the default unless the test's registration names another.
# A script that runs on one engine only (its checks hold for libmodplug's output alone,
# name the engines themselves, or decode nothing) says so by a line of its own,
# "ONE_ENGINE = True", and is registered once.
ENGINE = os.environ.get("MARROWTIDE_ENGINE", "modplug")
# The words that choose the engine, for a script that starts the binary itself rather
# than through BINARY (under valgrind, which follows no exec).
ENGINE_WORDS = [] if ENGINE == "modplug" else ["-E", ENGINE]
# The binary itself, whatever the engine.
PROGRAM = BINARY
# The answer to the question the export menu asks after an audio format on an engine that
# can mute channels ("stems (n/c/i)?"): none, so the export is the whole song as on an
# engine that cannot. Scripts that pipe menu answers put it after the format's letter.
STEMS_ANSWER = "" if ENGINE == "modplug" else "n\n"


def export_lines(path, letter):
    """The shell's input lines that export the loaded song to path in the menu's format
    letter, answering the stems question after an audio one (every letter but h, IT)."""
    return ["export", path, letter, *(STEMS_ANSWER.splitlines() if letter != "h" else [])]


def _engine_binary(binary, engine):
    """An executable named as the binary that replaces itself by the binary with -E engine
    before the caller's words, keeping the name it was started by, so that every way a
    script starts the program (a run, a terminal, a shell's command line, ssh) uses that
    engine. Readable by every user, for scripts that run it as another one; removed when
    the script exits."""
    folder = tempfile.mkdtemp(prefix="marrowtide-engine-")
    atexit.register(shutil.rmtree, folder, ignore_errors=True)
    os.chmod(folder, 0o755)
    path = os.path.join(folder, os.path.basename(binary))
    with open(path, "w") as f:
        f.write(f'#!/bin/bash\nexec -a "$0" {shlex.quote(os.path.abspath(binary))} '
                f'-E {engine} "$@"\n')
    os.chmod(path, 0o755)
    return path


if ENGINE != "modplug":
    BINARY = _engine_binary(BINARY, ENGINE)


def _engines_line():
    """The line -V and version add: each engine's library and version, asked of the
    libraries' own packaging and of libopenmpt itself, not of the program."""
    import ctypes
    modplug = subprocess.run(["pkg-config", "--modversion", "libmodplug"], capture_output=True,
                             text=True, check=True).stdout.strip()
    openmpt = ctypes.CDLL("libopenmpt.so.0")
    openmpt.openmpt_get_string.restype = ctypes.c_void_p
    openmpt.openmpt_get_string.argtypes = [ctypes.c_char_p]
    openmpt.openmpt_free_string.argtypes = [ctypes.c_void_p]
    text = openmpt.openmpt_get_string(b"library_version")
    version = ctypes.string_at(text).decode()
    openmpt.openmpt_free_string(text)
    return (f"engines: modplug (libmodplug {modplug}, the default), "
            f"openmpt (libopenmpt {version})\n")


ENGINES_LINE = _engines_line()


class Result:
    def __init__(self, status, out, err):
        self.status = status
        self.out = out
        self.err = err

    def __repr__(self):
        return f"status {self.status}\n--- stdout\n{self.out}\n--- stderr\n{self.err}"


class Workspace:
    """A temporary directory holding a HOME and fixtures; removed on exit."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="marrowtide-e2e-")
        self.home = os.path.join(self.root, "home")
        os.mkdir(self.home)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        shutil.rmtree(self.root, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.root, name)

    def settings_file(self):
        return os.path.join(self.home, ".marrowtideb")

    def module(self, name, description):
        """Writes a module from a module writer description (text, or bytes for names that
        are not UTF-8); returns its path."""
        path = self.path(name)
        data = description if isinstance(description, bytes) else description.encode()
        subprocess.run([MAKE_MODULE, "-", path], input=data, check=True)
        return path

    def run(self, *args, stdin=b"", env=None, timeout=30, cwd=None):
        """Runs the binary with HOME set to the workspace's home and the given input."""
        full_env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.home}
        if env is not None:
            full_env.update(env)
            full_env = {k: v for k, v in full_env.items() if v is not None}
        done = subprocess.run([BINARY, *args], input=stdin, capture_output=True,
                              env=full_env, timeout=timeout, cwd=cwd or self.root)
        return Result(done.returncode, done.stdout.decode("latin-1"),
                      done.stderr.decode("latin-1"))


_failures = []
_passed = 0


def check(condition, what, detail=None):
    """Records one check; prints the detail when it fails."""
    global _passed
    if condition:
        _passed += 1
        return
    _failures.append(what)
    print(f"FAIL: {what}")
    if detail is not None:
        print(detail)


def check_equal(actual, expected, what):
    check(actual == expected, what, f"expected:\n{expected!r}\nactual:\n{actual!r}")


def finish():
    """Prints the closing line and exits with the script's status."""
    print(f"{_passed} passed, {len(_failures)} failed")
    sys.exit(1 if _failures else 0)


def long_tune(name):
    """An XM of 8 orders of 64 rows on 4 channels: about a minute of playing time, for
    tests that stop it early."""
    return (f"format xm\nname {name}\nchannels 4\nsample square 16 64 loop beep\n"
            "instrument 1 beeper\npattern 0 64\nseq 0 0 4 1 C-4 E-4 G-4 C-5\n"
            "order 0 0 0 0 0 0 0 0\n")


def big_tune(name, orders):
    """An IT of the given count of 64-row orders on 16 channels: about 7.5 s of playing
    time an order, an export long enough to be stopped in the middle."""
    return (f"format it\nname {name}\nchannels 16\nsample square 16 64 loop beep\n"
            "instrument 1 beeper\npattern 0 64\nseq 0 0 2 1 C-4 E-4 G-4 C-5\ncopy 0\n"
            + "".join(f"seq {c} {c % 4} 2 1 C-3 G-3 C-4\n" for c in range(1, 16))
            + "order " + " ".join(["0"] * orders) + "\n")


# The status line of playback, and the pause menu a key opens.
STATUS = re.compile(r">>> \{(\d+):(\d\d)\}  ord: \d+ - pat: \d+ - row: \d+ - tempo: \d+     \r")
PAUSE_MENU = ">>> \n\n>>> Paused\nResume => ENTER\nStop   => S\n\noption? "
