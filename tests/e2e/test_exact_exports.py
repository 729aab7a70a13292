"""Every export is what it says, on the real binary: the same song renders alike whatever
came before; the name holds a whole file or none; numbers out of range are refused; a song
that does not end is stopped; a file-size limit fails the job like a full disk."""

import os
import re
import resource
import subprocess

from audio_files import sndfile_read, wave_sizes
from harness import BINARY, ENGINE, Workspace, check, check_equal, export_lines, finish

# Two orders of a looping saw, short enough to render many times, through an instrument
# whose volume and panning vary at random with every note.
SONG = """format it
name Twice Alike
channels 2
sample saw 37 7 loop lead
pattern 0 32
seq 0 0 4 1 C-4 E-4 G-4 C-5 G-4 E-4 C-4 E-4
pattern 1 32
seq 0 0 4 1 D-4 F-4 A-4 D-5 A-4 F-4 D-4 F-4
instrument 1 rvol=80 rpan=32 Lead
order 0 1
"""
# libopenmpt draws that variation from a generator it seeds itself for every module, which
# no caller can set: on that engine the song goes without it.
if ENGINE == "openmpt":
    SONG = SONG.replace("rvol=80 rpan=32 ", "")
ORDERS = 2

# Pattern loops on two channels that the decoder follows for ever, whatever the loop
# count: a song that never ends.
ENDLESS = """format xm
name Endless
channels 2
sample saw 37 7 loop lead
pattern 0 8
note 0 0 C-4 1 E61
note 1 1 E-4 1 E60
note 2 0 --- E61
note 3 1 --- E61
order 0
"""

STATUS = re.compile(r"\{\d+:\d\d\}  ord: (\d+) - pat: \d+ - row: \d+ - tempo: \d+")

FORMATS = ["wav", "aiff", "raw", "flac", "ogg", "opus", "mp3"]


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def shell(ws, lines, *options):
    return ws.run("-q", "-O", "null", *options, stdin="".join(l + "\n" for l in lines).encode())


def leftovers(ws):
    """Files an export may have left beside its target under a name of its own."""
    return sorted(name for name in os.listdir(ws.root) if name.startswith("."))


def test_the_same_song_renders_alike():
    with Workspace() as ws:
        song = ws.module("song.it", SONG)
        # With reverb, whose state the decoder would carry from one render to the next, and
        # after playing, which leaves the decoder somewhere in the song.
        lines = [f"open {song}", "reverb", "play", "", "S",
                 *export_lines(ws.path("a.wav"), "a"), *export_lines(ws.path("b.wav"), "a"),
                 *export_lines(ws.path("c.flac"), "i"), *export_lines(ws.path("d.aiff"), "d"),
                 *export_lines(ws.path("e.aiff"), "d")]
        r = shell(ws, lines)
        check_equal(r.status, 0, "the shell's exports")
        first = read_bytes(ws.path("a.wav"))
        check(len(first) > 44, "the first export has audio", len(first))
        check_equal(read_bytes(ws.path("b.wav")), first, "a second WAVE export is the same file")
        check_equal(read_bytes(ws.path("e.aiff")), read_bytes(ws.path("d.aiff")),
                    "so is a second AIFF export")
        flac = sndfile_read(ws.path("c.flac"))
        wave = sndfile_read(ws.path("a.wav"))
        check(flac is not None and wave is not None and flac[1] == wave[1],
              "the FLAC export holds the WAVE export's samples")
        # A fresh process with the same settings gives the same file.
        fresh = ws.run(song, "-q", "+R", "-o", ws.path("fresh.wav"))
        check_equal((fresh.status, read_bytes(ws.path("fresh.wav"))), (0, first),
                    "the first render of a fresh process")
        # Without reverb too: the random variation alone must not tell two renders apart.
        lines = [f"open {song}", *export_lines(ws.path("f.wav"), "a"), "play", "", "S",
                 *export_lines(ws.path("g.wav"), "a")]
        check_equal(shell(ws, lines).status, 0, "exports before and after playing")
        check_equal(read_bytes(ws.path("g.wav")), read_bytes(ws.path("f.wav")),
                    "an export after playing equals the one before")
        if ENGINE == "modplug":  # libopenmpt has no reverb
            plain = ws.run(song, "-q", "-o", ws.path("plain.wav"))
            check(plain.status == 0 and read_bytes(ws.path("plain.wav")) != first,
                  "and reverb is heard: without it the file differs")


def test_concurrent_exports_to_one_name():
    with Workspace() as ws:
        one = ws.module("one.it", SONG)
        two = ws.module("two.it", SONG.replace("C-4 E-4", "A-3 C-4"))
        for name in ("one", "two"):
            check_equal(ws.run(ws.path(f"{name}.it"), "-q", "-o", ws.path(f"{name}.flac")).status,
                        0, f"{name} alone")
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": ws.home}
        for round_number in range(3):
            target = ws.path("same.flac")
            runs = [subprocess.Popen([BINARY, song, "-q", "-o", target], env=env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                    for song in (one, two)]
            statuses = [run.wait(timeout=60) for run in runs]
            check_equal(statuses, [0, 0], f"both exports succeed (round {round_number})")
            result = read_bytes(target)
            check(result in (read_bytes(ws.path("one.flac")), read_bytes(ws.path("two.flac"))),
                  f"the name holds one of the two whole files (round {round_number})")
            check_equal(leftovers(ws), [], "nothing else is left behind")
            os.remove(target)


def test_numbers_out_of_range():
    with Workspace() as ws:
        song = ws.module("song.it", SONG)
        out = ws.path("range.wav")
        for words, err in [
            (["-a", str(ORDERS)], f"-a {ORDERS} is past the song's last order, {ORDERS - 1}"),
            (["-a", "0", "-z", str(ORDERS + 1)],
             f"-z {ORDERS + 1} is past the song's end, order {ORDERS}"),
            (["-a", "1", "-z", "1"], "-z 1 is not after -a 1"),
            (["-l", "4294967297"],
             "-l takes a whole number from -1 (for ever) to 1000000, not \"4294967297\""),
            (["-l", "abc"], "-l takes a whole number from -1 (for ever) to 1000000, not \"abc\""),
        ]:
            r = ws.run(song, "-q", *words, "-o", out)
            check_equal((r.status, r.err), (2, f">>> ERROR: {err}\n"), f"{words} refused")
            check(not os.path.exists(out), f"{words}: no file")
        r = ws.run(song, "-q", "-a", "1", "-z", str(ORDERS), "-o", out)
        check_equal(r.status, 0, "a range up to the song's end is taken")

        # The play pauses at the next line; ENTER resumes, the next pauses, S stops.
        lines = [f"open {song}", "goto 1", f"goto {ORDERS}", "play", "", "S"]
        r = ws.run("-O", "null", stdin="".join(l + "\n" for l in lines).encode())
        check_equal(r.err, f"goto {ORDERS}: the song's last order is {ORDERS - 1}\n",
                    "goto past the last order is refused")
        check_equal(STATUS.findall(r.out)[:1], ["1"], "and changes nothing: play starts at 1")


def test_a_song_that_does_not_end():
    with Workspace() as ws:
        song = ws.module("endless.xm", ENDLESS)
        out = ws.path("endless.wav")
        r = ws.run(song, "-q", "-r", "11025", "-c", "1", "-l", "1", "-o", out, timeout=120)
        check_equal(r.status, 2, "the export is stopped and fails")
        check(r.err.startswith(">>> WARNING: the song does not end: stopped after 0:1"),
              "with a warning that says when", r.err)
        file_size, riff, data_size = wave_sizes(out)
        check_equal((riff, data_size), (file_size - 8, file_size - 44),
                    "the file is finished: its sizes match")
        seconds = data_size / 2 / 11025
        check(600 <= seconds < 1200, "it holds the bound's length: ten minutes and the song's",
              seconds)


def test_file_size_limit():
    """Under ulimit -f every write past the limit fails: reported as a full disk is."""
    with Workspace() as ws:
        song = ws.module("song.it", SONG)
        limit = 20000

        def small_files():
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": ws.home}

        def run(*words):
            done = subprocess.run([BINARY, song, "-q", *words], capture_output=True, env=env,
                                  cwd=ws.root, preexec_fn=small_files, timeout=60)
            return done.returncode, done.stderr.decode("latin-1")

        for extension in FORMATS:
            out = ws.path(f"limited.{extension}")
            status, err = run("-o", out)
            check_equal((status, err),
                        (2, f">>> ERROR: CAN'T write(\"{out}\"): File too large\n"
                            ">>> ERROR: export failed!\n"),
                        f"{extension}: the limit fails the export with its reason")
            check(not os.path.exists(out), f"{extension}: no file under the name")
        check_equal(leftovers(ws), [], "and none beside it")

        big = ws.module("texts.it", SONG + "samples 90\n" +
                        "".join(f"instrument 1 Lead {i}\n" for i in range(20)) +
                        "".join(f"message {'x' * 60}\n" for i in range(40)))
        for option in ("-m", "-s", "-I"):
            done = subprocess.run([BINARY, big, "-q", option, ws.path("list.txt")],
                                  capture_output=True, env=env, cwd=ws.root,
                                  preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_FSIZE,
                                                                        (100, 100)),
                                  timeout=60)
            check_equal(done.returncode, 2, f"{option} past the limit fails the job")
            check("File too large" in done.stderr.decode(), f"{option}: and says why",
                  done.stderr)


def test_full_name_lists_fail_the_job():
    with Workspace() as ws:
        song = ws.module("song.it", SONG)
        for option in ("-s", "-I"):
            r = ws.run(song, "-q", option, "/dev/full")
            check_equal(r.status, 2, f"{option} onto /dev/full fails the job")
            check("No space left on device" in r.err, f"{option}: the reason is told", r.err)


test_the_same_song_renders_alike()
test_concurrent_exports_to_one_name()
test_numbers_out_of_range()
# libopenmpt follows pattern loops as the trackers do and ends every song it plays.
if ENGINE == "modplug":
    test_a_song_that_does_not_end()
test_file_size_limit()
test_full_name_lists_fail_the_job()
finish()
