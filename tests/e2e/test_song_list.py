"""Several songs on the real binary: files and directories played in turn on one sound
stream, the keys while playing (through a pseudo-terminal and a private PulseAudio server,
for real pacing), the pause menu of a list, damaged files skipped, --shuffle, --repeat,
-j on several files and the one-file jobs refused."""

import array
import json
import math
import os
import re
import signal
import subprocess
import time

import openmpt_reference
import terminal
from harness import BINARY, ENGINE, STATUS, Workspace, check, check_equal, finish
from pulse import PulseServer

NOTICE = "Playing \n(any key to pause)\n"
LIST_PAUSE_MENU = (">>> \n\n>>> Paused\nResume => ENTER\nStop   => S\nNext   => N\n"
                   "Quit   => Q\n\noption? ")
RESUMED = ">>> Playing \n(any key to pause)\n"
TITLE = re.compile(r"^\| +(Song \w+) +\|$", re.M)
# A status line, also one past the song's end, where the openmpt engine has no pattern (-1).
ANY_STATUS = re.compile(r">>> \{(\d+):(\d\d)\}  ord: \d+ - pat: -?\d+ - row: \d+ "
                        r"- tempo: \d+     \r")
# The first bytes of an XM: the signature the probe knows and a header cut short. Longer
# cuts that hold the whole song header libopenmpt reads as a song with empty patterns.
DAMAGED_BYTES = 80


def short_song(title):
    """Two orders of 16 rows at 30 ms a row: 0.96 s."""
    return (f"format xm\nname {title}\nchannels 2\nspeed 3\ntempo 250\n"
            "sample square 16 64 loop beep\ninstrument 1 beeper\n"
            "pattern 0 16\nnote 0 0 C-4 1\npattern 1 16\nnote 0 0 G-4 1\norder 0 1\n")


def long_song(title):
    """Four orders, each its own pattern of 64 rows at 120 ms a row: 7.7 s an order, so
    that no order changes by itself while a test presses keys."""
    patterns = "".join(f"pattern {p} 64\nnote 0 0 C-{p + 3} 1\n" for p in range(4))
    return (f"format xm\nname {title}\nchannels 2\nsample square 16 64 loop beep\n"
            f"instrument 1 beeper\n{patterns}order 0 1 2 3\n")


def environment(ws, server):
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": ws.home, "TERM": "xterm"}
    env.update(server.client_env())
    return env


def streams_opened(server):
    """How many playback streams the program has opened on the server so far."""
    with open(server.log_path, errors="replace") as log:
        return sum(1 for line in log
                   if "Created input" in line and "libao[marrowtide]" in line)


def libopenmpt_reads(path):
    try:
        openmpt_reference.duration_ms(path)
        return True
    except ValueError:
        return False


def titles(text):
    return TITLE.findall(text)


def run_until_round_two(ws, args, stdin=""):
    """Runs the program (input stdin, then its end) until Song a's table has come twice,
    then ends it with SIGTERM; returns its status and what it wrote."""
    process = subprocess.Popen([BINARY, *args], cwd=ws.root,
                               env={"PATH": os.environ.get("PATH", ""), "HOME": ws.home},
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    process.stdin.write(stdin.encode())
    process.stdin.close()
    seen = b""
    deadline = time.monotonic() + 10
    while seen.count(b"Song a ") < 2 and time.monotonic() < deadline:
        seen += os.read(process.stdout.fileno(), 65536)
    process.send_signal(signal.SIGTERM)
    seen += process.stdout.read()
    return process.wait(timeout=5), seen.decode("latin-1")


def test_three_in_order(ws, server):
    songs = [ws.module(f"{n}.xm", short_song(f"Song {n}")) for n in ("One", "Two", "Three")]
    before = streams_opened(server)
    started = time.monotonic()
    with terminal.spawn([BINARY, *songs, "-O", "pulse"], env=environment(ws, server),
                        cwd=ws.root) as term:
        status = term.wait(timeout=20)
        elapsed = time.monotonic() - started
        text = term.text()
    check_equal(status, 0, "three songs play to the end")
    check_equal(titles(text), ["Song One", "Song Two", "Song Three"],
                "each song's table once, in the order named")
    parts = text.split(NOTICE)
    check_equal(len(parts), 4, "a playing notice for each song")
    for name, part in zip(["One", "Two", "Three"], parts[1:]):
        seconds = [int(m.group(1)) * 60 + int(m.group(2)) for m in ANY_STATUS.finditer(part)]
        check(seconds and seconds[0] == 0 and seconds[-1] == 1 and seconds == sorted(seconds)
              and len(seconds) >= 20, f"song {name}: its own status lines, from 0:00", seconds)
    check(elapsed >= 2.8, f"paced in real time ({elapsed:.2f} s for 2.88 s)")
    check_equal(streams_opened(server) - before, 1, "one sound stream for the whole list")


def test_keys(ws, server):
    songs = [ws.module(f"{n}.xm", long_song(f"Song {n}")) for n in ("Alpha", "Beta", "Gamma")]
    with terminal.spawn([BINARY, *songs, "-O", "pulse"], env=environment(ws, server),
                        cwd=ws.root) as term:
        term.expect("Song Alpha")
        term.expect(STATUS)
        term.send("\x1b[C")  # right: the next order
        term.expect(re.compile(r"ord: 1 - pat: 1 - row: \d+ - tempo: 125     \r"))
        term.send("\x1b[C")
        term.expect(re.compile(r"ord: 2 - pat: 2 - row: \d+ - tempo: 125     \r"))
        term.send("\x1b[D")  # left: the order before
        term.expect(re.compile(r"ord: 1 - pat: 1 - row: \d+ - tempo: 125     \r"))
        term.send("+")
        term.expect(re.compile(r"ord: 1 - pat: 1 - row: \d+ - tempo: 125 - vol: 144     \r"))
        term.send("-")
        term.expect(" - vol: 128     \r")
        term.send("-")
        term.expect(" - vol: 112     \r")
        term.send("n")  # the next song
        term.expect("Song Beta")
        term.expect(STATUS)
        term.send("p")  # back to the one before
        term.expect("Song Alpha")
        term.expect(STATUS)
        term.send(" ")  # any other key pauses; it is taken, so one ENTER resumes
        term.expect(LIST_PAUSE_MENU)
        term.send("\r")
        term.expect(RESUMED)
        term.expect(STATUS)
        term.send("\r")  # ENTER pauses too
        term.expect(LIST_PAUSE_MENU)
        term.send_line("S")  # S stops this song; the list goes on
        term.expect("Song Beta")
        term.expect(STATUS)
        term.send("x")
        term.expect(LIST_PAUSE_MENU)
        term.send_line("N")
        term.expect("Song Gamma")
        term.expect(STATUS)
        term.send("x")
        term.expect(LIST_PAUSE_MENU)
        term.send_line("Q")
        check_equal(term.wait(timeout=5), 0, "Q at the pause menu ends the list, status 0")
        check(term.terminal_mode_after_exit(), "the terminal is left in its normal mode")
        check_equal(titles(term.text()), ["Song Alpha", "Song Beta", "Song Alpha", "Song Beta",
                                          "Song Gamma"], "the songs the keys chose")
        # Order n plays pattern n in these songs: no status line shows a stale pattern.
        pairs = re.findall(r"ord: (\d+) - pat: (\d+)", term.text())
        check(pairs and all(o == p for o, p in pairs), "each status line's order and pattern agree",
              [pair for pair in pairs if pair[0] != pair[1]][:3])

    with terminal.spawn([BINARY, songs[0], songs[1], "-O", "pulse"],
                        env=environment(ws, server), cwd=ws.root) as term:
        term.expect(STATUS)
        term.send("q")
        check_equal(term.wait(timeout=5), 0, "q quits the list")
        check_equal(titles(term.text()), ["Song Alpha"], "nothing after q")

    # One file: its two tables as before, and the menu without the list's lines; p starts
    # the song again.
    with terminal.spawn([BINARY, songs[0], "-O", "pulse"], env=environment(ws, server),
                        cwd=ws.root) as term:
        term.expect(re.compile(r"\{0:01\}  ord: 0 "), timeout=5)
        term.send("p")
        term.expect("{0:00}  ord: 0 ")
        term.send("x")
        term.expect(">>> \n\n>>> Paused\nResume => ENTER\nStop   => S\n\noption? ")
        term.send_line("N")  # no next song: asked again
        term.expect("\noption? ")
        term.send_line("S")
        check_equal(term.wait(timeout=5), 0, "S stops the one song")
        check_equal(titles(term.text()), ["Song Alpha", "Song Alpha"],
                    "one file: the table twice, as ever")

    # The pattern view takes the keys that change the sound and ends on any other, which
    # it leaves for the shell.
    prompt = f"marrowtide[{ws.root}]% "
    with terminal.spawn([BINARY, "-q", "-O", "pulse"], env=environment(ws, server),
                        cwd=ws.root) as term:
        term.expect(prompt)
        term.send_line(f"open {songs[0]}")
        term.expect(prompt)
        term.send_line("display")
        term.expect("  1 ... ...\n")
        term.send("+")
        term.send("\x1b[C")
        # The next order's first row, long before the song would get there: the view goes on.
        term.expect("  0 C-4 ...\n", timeout=3)
        term.send("v")
        term.expect(prompt)
        term.send_line("olume")
        term.expect("volume: 144\n")
        term.send_line("quit")
        check_equal(term.wait(timeout=5), 0, "display: + and the arrow act, v ends it")


# A loud square on channel 1 and a soft saw on channel 2, both held through the song.
TWO_VOICES = """format xm
name Two Voices
channels 2
sample square 32 64 loop vol=64 loud
sample saw 40 64 loop vol=16 soft
instrument 1 Loud
instrument 2 Soft
pattern 0 64
note 0 0 C-4 1
note 0 1 G-4 2
pattern 1 64
order 0 1 1 1 1 1 1 1
"""
UNSUPPORTED = ">>> ERROR: channel muting needs the openmpt engine (-E openmpt)\n"
WINDOW = 2205  # frames: 50 ms


def levels(path):
    """The RMS level of each 50 ms window of a 16-bit stereo recording."""
    with open(path, "rb") as f:
        samples = array.array("h", f.read())
    size = WINDOW * 2
    return [math.sqrt(sum(s * s for s in samples[i:i + size]) / size)
            for i in range(0, len(samples) - size + 1, size)]


def rms(samples):
    return math.sqrt(sum(s * s for s in samples) / len(samples))


def median_level(windows, start, end):
    """The median level of the windows from start to end seconds."""
    part = sorted(windows[round(start * 20):round(end * 20)])
    return part[len(part) // 2] if part else 0.0


def test_digit_keys(ws, server):
    """1 mutes channel 1 and 1 again brings it back, judged by the sound on the sink: the
    level while muted against the whole, as libopenmpt's own render with that channel
    muted has it. libmodplug cannot mute: the key says so and the sound goes on."""
    song = ws.module("voices.xm", TWO_VOICES)
    recording = ws.path("voices.raw")
    env = environment(ws, server)
    with open(recording, "wb") as out:
        recorder = subprocess.Popen(
            ["parec", "-d", server.monitor, "--raw", "--format=s16le", "--rate=44100",
             "--channels=2", "--latency-msec=20"], stdout=out, env=env)
        try:
            with terminal.spawn([BINARY, song, "-O", "pulse"], env=env, cwd=ws.root) as term:
                term.expect(STATUS)
                started = term.text()
                time.sleep(1.5)
                term.send("1")
                time.sleep(2.0)
                term.send("1")
                time.sleep(1.5)
                term.send("q")
                status = term.wait(timeout=5)
                said = term.text()[len(started):]
        finally:
            recorder.terminate()
            recorder.wait(timeout=5)
    check_equal(status, 0, "digit keys: q ends the song, status 0")
    check("Paused" not in said and len(STATUS.findall(said)) > 50,
          "digit keys: no pause, the status lines go on", said[-300:])
    check_equal(said.count(UNSUPPORTED), 0 if ENGINE == "openmpt" else 2,
                "digit keys: a line for each key only where the engine cannot mute")
    windows = levels(recording)
    sound = next((n for n, level in enumerate(windows) if level > 100), len(windows))
    windows = windows[sound:]
    # The key came 1.5 s after the first status line, the second 2 s later, q 1.5 s after.
    whole = median_level(windows, 0.2, 1.2)
    muted = median_level(windows, 2.0, 3.2)
    again = median_level(windows, 4.0, 4.8)
    if ENGINE == "openmpt":
        reference_whole = array.array("h", openmpt_reference.render(song, to_ms=3000))
        reference_muted = array.array("h", openmpt_reference.render(song, to_ms=3000,
                                                                    muted_channels=[0]))
        # Past the first second the notes are held and their level steady.
        expected = rms(reference_muted[88200:]) / rms(reference_whole[88200:])
    else:
        expected = 1.0
    ratio = muted / whole if whole else 0.0
    check(whole > 1000 and abs(ratio / expected - 1) < 0.1,
          f"digit keys: the level after 1 is {ratio:.3f} of the whole (expected {expected:.3f})",
          [round(level) for level in windows[:120]])
    check(whole > 1000 and abs(again / whole - 1) < 0.1,
          f"digit keys: 1 again brings the whole back ({again:.0f} against {whole:.0f})")


def test_list_files(ws):
    os.mkdir(ws.path("dir"))
    # Written out of order: the directory plays sorted by name.
    for name in ("c", "a", "b"):
        ws.module(f"dir/{name}.xm", short_song(f"Song {name}"))
    with open(ws.path("dir/notes.txt"), "w") as f:
        f.write("not a module\n")
    with open(ws.path("dir/a.xm"), "rb") as f:
        whole = f.read()
    with open(ws.path("dir/broken.xm"), "wb") as f:
        f.write(whole[:DAMAGED_BYTES])
    check(not libopenmpt_reads(ws.path("dir/broken.xm")), "libopenmpt too refuses the damaged XM")

    r = ws.run(ws.path("dir"), "-O", "null")
    check_equal((r.status, titles(r.out)), (0, ["Song a", "Song b", "Song c"]),
                "a directory plays its modules sorted by name")
    check_equal(r.err, f'>>> ERROR: "{ws.path("dir")}/broken.xm": not a module the decoder '
                "can read\n", "its damaged module is reported and skipped, the text file "
                "passed over")

    r = ws.run("dir/a.xm", "dir/broken.xm", "missing.xm", "dir/c.xm", "-O", "null", "-q")
    check_equal((r.status, r.out), (0, ""), "quiet: damaged and missing files skipped")
    check_equal(r.err, '>>> ERROR: "dir/broken.xm": not a module the decoder can read\n'
                '>>> ERROR: CAN\'T stat("missing.xm"): No such file or directory\n',
                "each failure reported")

    r = ws.run("dir/broken.xm", "missing.xm", "-O", "null")
    check_equal(r.status, 4, "status 4 when no song loads")
    check(r.err.endswith(">>> ERROR: file load: no module could be loaded\n"), "said so", r.err)

    songs = [f"dir/{n}.xm" for n in "abc"] + [ws.module(f"{n}.xm", short_song(f"Song {n}"))
                                              for n in "de"]
    orders = set()
    for _ in range(8):
        r = ws.run("--shuffle", *songs, "-O", "null")
        played = titles(r.out)
        check_equal((r.status, sorted(played)), (0, [f"Song {n}" for n in "abcde"]),
                    "--shuffle plays each song once")
        orders.add(tuple(played))
    check(len(orders) > 1, "in a random order", orders)

    # --repeat starts again until stopped: the first song's table comes round once more.
    status, seen = run_until_round_two(ws, ["--repeat", "dir/a.xm", "dir/b.xm", "-O", "null"])
    check_equal(status, 0, "--repeat ends on a signal, status 0")
    check_equal(titles(seen)[:3], ["Song a", "Song b", "Song a"], "--repeat starts the list again")


def test_jobs(ws):
    os.mkdir(ws.path("jobs"))
    a = ws.module("jobs/a.xm", short_song("Song a"))
    ws.module("jobs/b.xm", short_song("Song b"))
    with open(a, "rb") as f:
        broken = ws.path("jobs/broken.xm")
        with open(broken, "wb") as g:
            g.write(f.read()[:DAMAGED_BYTES])
    r = ws.run("-j", "a.xm", "broken.xm", "b.xm", cwd=ws.path("jobs"))
    lines = r.out.splitlines()
    check_equal([json.loads(line)["file"] for line in lines], ["a.xm", "b.xm"],
                "-j: one line per file that loads, in order")
    check_equal([json.loads(line)["title"] for line in lines], ["Song a", "Song b"],
                "each line describes its own file")
    check_equal((r.status, r.err),
                (4, '>>> ERROR: "broken.xm": not a module the decoder can read\n'),
                "a file that fails is reported and makes the status 4")
    r = ws.run("-j", ws.path("jobs"))
    check_equal(([json.loads(line)["title"] for line in r.out.splitlines()], r.status),
                (["Song a", "Song b"], 4), "-j on a directory: its damaged module counts")

    refused = ("works on one module file; for many, run one job per file with GNU parallel, "
               'as the README shows under "Collections"\n')
    for words, letter in [(["a.xm", "b.xm", "-o", "x.wav"], "o"),
                          (["-m", "m.txt", "."], "m"),
                          (["a.xm", "b.xm", "-s", "s.txt", "-I", "i.txt"], "s")]:
        r = ws.run(*words, cwd=ws.path("jobs"))
        check_equal((r.status, r.out, r.err), (2, "", f">>> ERROR: -{letter} " + refused),
                    f"-{letter} with several files is refused")
    check(not os.path.exists(ws.path("jobs/x.wav")), "and writes nothing")


def test_playlist_order(ws):
    os.mkdir(ws.path("pl"))
    paths = [ws.module(f"pl/{n}.xm", short_song(f"Song {n}")) for n in "abcd"]
    items = "".join(f"n\n{path}\n" for path in paths)
    orders = set()
    for _ in range(6):
        # The input ends after p: no key stops the list between songs.
        r = ws.run("-O", "null", stdin=f"playlist\nc\n{items}h\np".encode())
        played = titles(r.out)
        check_equal((r.status, sorted(played)), (0, [f"Song {n}" for n in "abcd"]),
                    "playlist: shuffle plays each item once")
        orders.add(tuple(played))
    check("h) SHUFFLE: on\nr) REPEAT: off\nq) QUIT\n" in r.out, "the menu shows the choice",
          r.out[-400:])
    check(len(orders) > 1, "playlist: in a random order", orders)

    status, seen = run_until_round_two(ws, ["-O", "null"], f"playlist\nc\n{items}r\np\n")
    check_equal(status, 0, "playlist repeat ends on a signal, status 0")
    check("r) REPEAT: on\n" in seen, "the menu shows repeat on")
    check_equal(titles(seen)[:5],
                ["Song a", "Song b", "Song c", "Song d", "Song a"],
                "playlist: repeat starts the list again")


with Workspace() as ws:
    test_list_files(ws)
    test_jobs(ws)
    test_playlist_order(ws)
with Workspace() as ws, PulseServer() as server:
    for test in (test_three_in_order, test_keys, test_digit_keys):
        try:
            test(ws, server)
        except terminal.TerminalError as error:
            check(False, f"{test.__name__}: {error}")
finish()
