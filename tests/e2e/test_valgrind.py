"""One scripted shell session under valgrind's memcheck: several modules opened,
every export format (the compressed ones too), the texts paged, a playlist built, saved
and loaded. No definite leak and no invalid access may show in the program's own code,
nor a use of uninitialised memory anywhere (the encoders included)."""

import os
import re
import shutil
import subprocess

from harness import ENGINE_WORDS, PROGRAM, STEMS_ANSWER, check, check_equal, finish, Workspace


TUNES = {
    "a.it": "format it\nname Valgrind IT\nsample square 16 64 loop a\ninstrument 1 one\n"
            "pattern 0 8\nnote 0 0 C-4 1\nmessage checked\nmessage twice\n",
    "b.xm": "format xm\nname Valgrind XM\nsample saw 16 64 loop b\ninstrument 1 two\n"
            "pattern 0 8\nnote 0 1 E-4 1\n",
    "c.s3m": "format s3m\nname Valgrind S3M\nsample sine 16 64 loop c\npattern 0 8\n"
             "note 0 2 G-4 1\n",
}


def session(ws):
    lines = []
    for name in TUNES:
        path = ws.path(name)
        lines += [f"open {path}", "info", "message", "samples", "instruments", "position"]
        # The last audio export is a 16-bit one: it leaves the song at its end, so play
        # below ends at once and the lines after it reach the shell (after a 32-bit one,
        # such as MP3, the reload for playback starts the song again and takes them as keys).
        for letter in "ijklmabcdefgh":
            lines += ["export", ws.path(f"out-{name}-{letter}"), letter]
            if letter == "a" and STEMS_ANSWER:
                lines.append("c")  # the channel stems too, where the engine makes them
            elif letter != "h":
                lines += STEMS_ANSWER.splitlines()
        lines += ["config", "advanced", "play"]
    lines += ["playlist", "a", "m", "0", "2", "n", "a.it", "d", "1", "v", "s",
              ws.path("list.txt"), "p", "q", "y",
              "playlist", "b", ws.path("list.txt"), "v", "q", "y", "ls", "volume 300",
              "saveconfig", "loadconfig", "reset", "setadvanced", "", "", "", "", "", "", "", "",
              "", "quit"]
    return "\n".join(lines) + "\n"


def test_memcheck():
    if shutil.which("valgrind") is None:
        check(False, "valgrind is installed (scripts/install-deps installs it)")
        return
    with Workspace() as ws:
        for name, description in TUNES.items():
            ws.module(name, description)
        log = ws.path("valgrind.log")
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": ws.home}
        done = subprocess.run(
            ["valgrind", "--quiet", "--error-exitcode=99", "--leak-check=full",
             "--show-leak-kinds=definite", "--errors-for-leak-kinds=definite",
             f"--log-file={log}", PROGRAM, *ENGINE_WORDS, "-O", "null"],
            input=session(ws).encode(), capture_output=True, env=env, cwd=ws.root, timeout=600)
        with open(log) as f:
            report = f.read()
        check_equal(done.returncode, 0, "the session ends normally with no memcheck error")
        check_equal(re.findall(r"==\d+== (Invalid \w+|definitely lost.*)", report), [],
                    "no invalid access and no definite leak")
        out = done.stdout.decode("latin-1")
        check(out.count("Playing") >= 3 and "Valgrind S3M" in out, "the session did its work",
              out[-300:])
        if STEMS_ANSWER:
            # Each tune sounds on one channel: one stem each, the silent ones skipped.
            stems = sorted(n for n in os.listdir(ws.root) if re.search(r"-ch\d+\.", n))
            check_equal(len(stems), len(TUNES), "one channel stem for each tune")
        if done.returncode != 0:
            print(report[-3000:])


test_memcheck()
finish()
