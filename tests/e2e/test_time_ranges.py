"""Time ranges and subsongs on the real binary: --from/--to exports hold exactly the frames
between their ends, with libopenmpt its own render from the same seek; --subsong renders
libopenmpt's subsong; playback keeps to the range; what cannot work is refused."""

import array
import re

import openmpt_reference
from harness import Workspace, check, check_equal, finish, long_tune

# Each run names its engine where it matters: libopenmpt's ranges and libmodplug's refusals.
ONE_ENGINE = True

# Order 0 jumps back to itself at its last row: orders 1 and 2 are a second subsong.
TWO_SUBSONGS = """format xm
name Two Songs
channels 1
speed 4
sample square 32 48 loop tone
pattern 0 8
seq 0 0 2 1 C-4 G-4 E-4 G-4
note 7 0 --- 0 B00
pattern 1 8
seq 0 0 2 1 A-4 E-4 C-5 E-4
pattern 2 8
seq 0 0 4 1 F-4 C-5
"""

FRAME = 4  # 16-bit stereo


def wave_data(path):
    with open(path, "rb") as f:
        return f.read()[44:]


def frames(ms, rate=44100):
    return ms * rate // 1000


def test_openmpt_ranges_are_exact():
    with Workspace() as ws:
        song = ws.module("long.xm", long_tune("Range"))
        out = ws.path("out.wav")
        whole = array.array("h", openmpt_reference.render(song))
        for words, from_ms, to_ms in [
            (["--from=10", "--to=12.5"], 10000, 12500),
            (["--from", "0:07.681", "--to", "0:09.002"], 7681, 9002),
            (["--to=1:00.001"], None, 60001),
            (["--from=1:00"], 60000, None),
        ]:
            want = openmpt_reference.render(song, from_ms=from_ms, to_ms=to_ms)
            r = ws.run(song, "-q", "-E", "openmpt", *words, "-o", out)
            check_equal((r.status, r.err), (0, ""), f"{words}: the export runs")
            got = wave_data(out)
            if to_ms is not None:
                check_equal(len(got) // FRAME, frames(to_ms) - frames(from_ms or 0),
                            f"{words}: exactly the frames between the range's ends")
            check(len(got) > 0 and got == want,
                  f"{words}: the samples are libopenmpt's from the same seek", (len(got), len(want)))
            # And they are the song's own at that time: past the first 20 ms, where the
            # sought notes ramp in, a render from the start differs by rounding at most.
            start = frames(from_ms or 0) * 2
            ours = array.array("h", got)
            drift = max(abs(ours[i] - whole[start + i]) for i in range(frames(20) * 2, len(ours)))
            check(any(ours) and drift <= 64,
                  f"{words}: the range is the song's own audio at that time", drift)
        # A range past the song's end ends with the song; a start past it is refused.
        length = openmpt_reference.duration_ms(song)
        r = ws.run(song, "-q", "-E", "openmpt", "--from=59", "--to=5:00", "-o", out)
        check(r.status == 0 and wave_data(out) == openmpt_reference.render(song, from_ms=59000),
              "a range past the end ends where the song does", r)
        r = ws.run(song, "-q", "-E", "openmpt", "--from=2:00", "-o", out)
        check_equal((r.status, r.err),
                    (2, f">>> ERROR: --from 2:00.000 is past the song's end, "
                        f"{length // 60000}:{length // 1000 % 60:02}.{length % 1000:03}\n"),
                    "a start past the song's end is refused")


def test_modplug_ranges_stop_at_the_exact_frame():
    with Workspace() as ws:
        song = ws.module("long.xm", long_tune("Range"))
        whole = ws.path("whole.wav")
        check_equal(ws.run(song, "-q", "-o", whole).status, 0, "the whole song exports")
        out = ws.path("out.wav")
        r = ws.run(song, "-q", "--to=3.5", "-o", out)
        check(r.status == 0 and wave_data(out) == wave_data(whole)[:frames(3500) * FRAME],
              "--to alone: the song's first frames up to the very frame", r)
        # libmodplug starts at its own seek point, and the range holds its length from there.
        r = ws.run(song, "-q", "--from=20", "--to=0:22.75", "-o", out)
        got = wave_data(out)
        check_equal((r.status, len(got) // FRAME), (0, frames(22750) - frames(20000)),
                    "--from and --to: the frames of the range's length")
        check(any(got) and got != wave_data(whole)[:len(got)], "the range is sought into")


def test_subsongs():
    with Workspace() as ws:
        song = ws.module("two.xm", TWO_SUBSONGS)
        out = ws.path("out.wav")
        for words, subsong, from_ms, to_ms in [
            (["--subsong=2"], 1, None, None),
            (["--subsong", "1"], 0, None, None),
            ([], 0, None, None),
            (["--subsong=2", "--from=0.3", "--to=1"], 1, 300, 1000),
        ]:
            r = ws.run(song, "-q", "-E", "openmpt", *words, "-o", out)
            want = openmpt_reference.render(song, subsong=subsong, from_ms=from_ms, to_ms=to_ms)
            check(r.status == 0 and wave_data(out) == want,
                  f"{words}: libopenmpt's render of subsong {subsong + 1}", r)
        check(wave_data(out) != openmpt_reference.render(song, from_ms=300, to_ms=1000),
              "the second subsong is not the first")
        r = ws.run(song, "-q", "-E", "openmpt", "--subsong=3", "-o", out)
        check_equal((r.status, r.err), (2, ">>> ERROR: subsong 3: the song has 2 subsongs\n"),
                    "a subsong the song does not have is refused")
        for words in (["--subsong=2"], ["--subsong=2", "-E", "modplug"]):
            r = ws.run(song, "-q", *words, "-o", out)
            check_equal((r.status, r.err),
                        (2, ">>> ERROR: subsongs need the openmpt engine (-E openmpt)\n"),
                        f"{words}: libmodplug knows no subsongs")
        r = ws.run(song, "-q", "--subsong=1", "-o", ws.path("first.wav"))
        check_equal(r.status, 0, "the first subsong is every engine's")


def test_a_list_skips_songs_without_the_subsong():
    with Workspace() as ws:
        two = ws.module("two.xm", TWO_SUBSONGS)
        one = ws.module("one.xm", long_tune("Only One"))
        r = ws.run("-O", "null", "-E", "openmpt", "--subsong=2", one, two, timeout=60)
        check(r.status == 0 and r.err == ">>> ERROR: subsong 2: the song has 1 subsong\n"
              and "Two Songs" in r.out and "Only One" not in r.out,
              "the song without a second subsong is skipped, the other plays", r)


def test_stems_keep_the_range_and_subsong():
    # One channel: its stem is the whole export, of the same subsong and range.
    with Workspace() as ws:
        song = ws.module("two.xm", TWO_SUBSONGS)
        words = ["-q", "-E", "openmpt", "--subsong=2", "--from=0.3", "--to=1"]
        whole = ws.run(song, *words, "-o", ws.path("whole.wav"))
        stems = ws.run(song, *words, "--stems", "-o", ws.path("part.wav"))
        check(whole.status == stems.status == 0, "the ranged export and its stems run", stems)
        want = wave_data(ws.path("whole.wav"))
        check(len(want) == frames(700) * FRAME
              and wave_data(ws.path("part-ch01.wav")) == want,
              "the stem starts where the export does: the subsong, then the time")


def test_order_and_time_ranges_do_not_mix():
    with Workspace() as ws:
        song = ws.module("long.xm", long_tune("Range"))
        for words in (["-a", "1", "--from=1"], ["--to=5", "-z", "2"], ["-a", "0", "--to=3"]):
            r = ws.run(song, "-q", *words, "-o", ws.path("x.wav"))
            check_equal((r.status, r.err),
                        (2, ">>> ERROR: --from and --to cannot be used with -a or -z\n"),
                        f"{words}: refused")


STATUS_POSITION = re.compile(r"ord: (\d+) - pat: \d+ - row: (\d+)")


def test_playback_keeps_to_the_range():
    with Workspace() as ws:
        # 64 rows of 0.12 s an order: 10 s is order 1, row 19.3; 12.5 s is order 1, row 40.2.
        song = ws.module("long.xm", long_tune("Range"))
        r = ws.run(song, "-E", "openmpt", "-O", "null", "--from=10", "--to=12.5")
        positions = [(int(o), int(row)) for o, row in STATUS_POSITION.findall(r.out)]
        check(r.status == 0 and positions and (1, 19) <= positions[0] <= (1, 21)
              and (1, 39) <= positions[-1] <= (1, 41),
              "playback starts at --from and ends at --to", positions[:1] + positions[-1:])
        seconds = re.findall(r"\{(\d+):(\d\d)\}", r.out)
        check(seconds and seconds[0] == ("0", "10") and seconds[-1] == ("0", "12"),
              "the status line tells the song's time", seconds[:1] + seconds[-1:])


def test_shell_goto_time_and_subsong():
    with Workspace() as ws:
        long_song = ws.module("long.xm", long_tune("Range"))
        # 64 rows of 0.12 s an order: 10 s is order 1, row 19; 70.5 s is past the end.
        r = ws.run(long_song, "-E", "openmpt", "-i",
                   stdin=b"goto 10.0\nposition\ngoto 0:30\nposition\ngoto 3\nposition\n"
                         b"goto 70.5\ngoto 1:2:3:4\n")
        check_equal(re.findall(r"Order: (\d+) - Pattern: \d+ - Row: (\d+)", r.out),
                    [("1", "19"), ("3", "58"), ("3", "0")],
                    "goto takes a time with a colon or a point, an order without")
        check("goto 1:10.500: the song ends at 1:01.440\n" in r.err
              and "usage: goto <order> or goto <time>: seconds (90, 90.5) or minutes and "
                  "seconds (1:30, 1:30.250)\n" in r.err, "a time past the end, or no time", r.err)
        song = ws.module("two.xm", TWO_SUBSONGS)
        out = ws.path("sub.wav")
        r = ws.run(song, "-E", "openmpt", "-i",
                   stdin=f"subsong\nsubsong 2\nsubsong\nsubsong 3\nexport\n{out}\na\n".encode())
        check("subsong: 1 of 2\n" in r.out and "subsong: 2 of 2\n" in r.out
              and ">>> ERROR: subsong 3: the song has 2 subsongs\n" in r.err,
              "subsong tells and chooses", r)
        check(wave_data(out) == openmpt_reference.render(song, subsong=1),
              "the export renders the chosen subsong")
        r = ws.run(song, "-E", "openmpt", "-i",
                   stdin=f"subsong 2\nopen {long_song}\nsubsong\nopen {song}\nsubsong\n"
                         "subsong 2\nengine modplug\nsubsong\n".encode())
        check_equal(re.findall(r"subsong: \d+ of \d+", r.out),
                    ["subsong: 1 of 1", "subsong: 1 of 2", "subsong: 1 of 1"],
                    "another module, or an engine without subsongs, plays the first")
        r = ws.run(song, "-i", stdin=b"subsong 2\nsubsong\n")
        check(">>> ERROR: subsongs need the openmpt engine (-E openmpt)\n" in r.err
              and "subsong: 1 of 1\n" in r.out, "libmodplug has one subsong", r)


test_openmpt_ranges_are_exact()
test_modplug_ranges_stop_at_the_exact_frame()
test_subsongs()
test_stems_keep_the_range_and_subsong()
test_a_list_skips_songs_without_the_subsong()
test_order_and_time_ranges_do_not_mix()
test_playback_keeps_to_the_range()
test_shell_goto_time_and_subsong()
finish()
