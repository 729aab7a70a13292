"""The README's recipe that spreads a conversion over several machines with GNU parallel,
run as written against a private sshd on the loopback interface: two "machines", this one
(":") and the loopback login, and names that need quoting on their way through the shell,
ssh and rsync. Every FLAC file must come back equal, byte for byte, to the module
converted alone on this machine; the job log names where each job ran."""

import os
import re
import subprocess

from harness import BINARY, Workspace, check, check_equal, finish
from sshd import SshServer

TUNE = (b"format xm\nname Remote\nchannels 4\nsample square 16 64 loop beep\n"
        b"instrument 1 beeper\npattern 0 16\nnote 0 0 C-4 1\nnote 8 0 G-4 1\n")

# Each name needs quoting somewhere: a blank, a tab, the shell's $ \ ' " ; * and
# parallel's own {} (and one that is no UTF-8).
NAMES = [b"plain.xm", b"with space.xm", b"tab\tname.xm", b"dollar$HOME.xm", b"back\\slash.xm",
         b"quote'single.xm", b'quote"double.xm', b"semi;colon.xm", b"star*.xm",
         b"brace{}.xm", b"caf\xe9.xm"]
# A name that begins with '-' reaches the program as a file only after "--", when the
# recipe has it.
LEADING_DASH = b"-leading.xm"


def readme_recipe():
    """The README's multi-machine command, its continued lines joined."""
    readme = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "README.md")
    with open(readme) as f:
        text = f.read()
    match = re.search(r"^(?:\S+=\S+ )*parallel --sshlogin (?:.*\\\n)*.*$", text, re.M)
    check(match is not None, "the README has a multi-machine recipe")
    return match.group(0).replace("\\\n", " ")


def read(path):
    with open(path, "rb") as f:
        return f.read()


def test_recipe_over_ssh():
    recipe = readme_recipe()
    logins = "8/alpha,8/beta,:"
    check(logins in recipe, "the recipe names its machines as the test expects", recipe)
    with Workspace() as ws:
        collection = os.fsencode(ws.path("collection"))
        remote = ws.path("remote")
        os.mkdir(collection)
        os.mkdir(remote)
        names = NAMES + ([LEADING_DASH] if re.search(r"\s--\s+\{\}", recipe) else [])
        for name in names:
            ws.module(os.fsdecode(os.path.join(collection, name)), TUNE)

        # The local conversion of each module, the reference for the remote ones.
        alone = os.fsencode(ws.path("alone"))
        os.mkdir(alone)
        for name in names:
            stem = os.path.splitext(name)[0]
            # By its absolute path even "-leading.xm" is a file to the program.
            done = subprocess.run([BINARY, os.path.join(collection, name), "-d", "-q", "-o",
                                   os.path.join(alone, stem + b".flac")],
                                  capture_output=True, env={"HOME": ws.home}, timeout=60)
            check_equal(done.returncode, 0, f"{name!r}: converted alone")

        binary_dir = os.path.dirname(os.path.abspath(BINARY))
        joblog = ws.path("jobs.log")
        command = (recipe.replace(logins, f"4/{SshServer.HOST},:")
                   .replace("parallel ", f"parallel --will-cite --joblog {joblog} ", 1))
        with SshServer(remote, binary_dir) as sshd:
            env = {"PATH": binary_dir + ":" + os.environ.get("PATH", "/usr/bin:/bin"),
                   "HOME": ws.home, "PARALLEL_HOME": ws.path("parallel-home"),
                   "PARALLEL_SSH": sshd.ssh_command}
            done = subprocess.run(["sh", "-c", command], cwd=collection, env=env,
                                  stdin=subprocess.DEVNULL, capture_output=True, timeout=280)
        check(done.returncode == 0, "the recipe succeeds", done.stderr.decode("latin-1"))

        with open(joblog, "rb") as f:
            jobs = [line.split(b"\t") for line in f.read().splitlines()[1:]]
        check_equal(sorted(job[8] for job in jobs if job[6] != b"0"), [], "no job failed")
        check_equal(sorted({job[1] for job in jobs}), [b":", SshServer.HOST.encode()],
                    "jobs ran on both machines")
        for name in names:
            stem = os.path.splitext(name)[0]
            returned = os.path.join(collection, stem + b".flac")
            check(os.path.exists(returned) and
                  read(returned) == read(os.path.join(alone, stem + b".flac")),
                  f"{name!r}: the FLAC file came back equal to the local conversion")
        check_equal(os.listdir(remote), [], "nothing is left on the remote machine")


test_recipe_over_ssh()
finish()
