"""The libopenmpt engine on the real binary: its exports are libopenmpt's own render with
the same settings, its lengths the library's duration; the choice of engine on the command
line and in the shell, which rebuilds the loaded module; effects it lacks are warned of."""

import array
import json
import math
import os
import re
import subprocess

import openmpt_reference
from harness import Workspace, check, check_equal, finish

# Each run names its engine.
ONE_ENGINE = True

# Three orders on two channels, the last jumping back to the first: volumes, a slide and a
# loop, and nothing random, so that every render of it is the same.
SONG = """format xm
name Engine Song
channels 2
speed 3
sample saw 37 7 loop lead
sample triangle 64 4 loop bass
pattern 0 16
seq 0 0 4 1 C-4 E-4 G-4 C-5
note 0 1 C-3 2
pattern 1 16
seq 0 0 4 1 D-4 F-4 A-4 D-5
note 0 1 D-3 2 A08
pattern 2 8
seq 0 0 2 1 E-4 G-4 B-4 E-5
note 7 1 --- 0 B00
order 0 1 2
"""


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def flac_samples(path, bits):
    """The FLAC file decoded by the flac tool, as integers scaled to 16 or 24 bits."""
    raw = path + ".raw"
    subprocess.run(["flac", "-d", "-s", "-f", "--force-raw-format", "--endian=little",
                    "--sign=signed", "-o", raw, path], check=True)
    data = read_bytes(raw)
    if bits == 16:
        return array.array("h", data).tobytes()
    return [int.from_bytes(data[i:i + 3], "little", signed=True) for i in range(0, len(data), 3)]


def test_exports_are_libopenmpts_render():
    with Workspace() as ws:
        song = ws.module("song.xm", SONG)
        for words, settings in [
            ([], {}),
            (["-r", "22050", "-c", "1", "-M", "LINEAR"],
             {"rate": 22050, "channels": 1, "filter_length": 2}),
            (["-M", "FIR_FILTER", "-v", "300", "-l", "1"],
             {"filter_length": 8, "repeat": 1, "gain": round(2000 * math.log10(300 / 128))}),
            (["-M", "NO_INTERPOLATE", "-v", "40", "-a", "1"],
             {"filter_length": 1, "gain": round(2000 * math.log10(40 / 128)), "start_order": 1}),
        ]:
            want = openmpt_reference.render(song, **settings)
            check(len(want) > 10000, f"{words}: libopenmpt renders the song", len(want))
            out = ws.path("out.wav")
            r = ws.run(song, "-q", "-E", "openmpt", *words, "-o", out)
            check_equal((r.status, r.err), (0, ""), f"{words}: the WAVE export runs")
            check(read_bytes(out)[44:] == want, f"{words}: the WAVE samples are libopenmpt's")
        r = ws.run(song, "-q", "--engine", "openmpt", "-o", ws.path("song.flac"))
        check_equal(r.status, 0, "the FLAC export runs")
        check(flac_samples(ws.path("song.flac"), 16) == openmpt_reference.render(song),
              "the FLAC samples are libopenmpt's int16 render")
        r = ws.run(song, "-q", "-E", "openmpt", "-f", "flac24", "-o", ws.path("deep"))
        check_equal(r.status, 0, "the 24-bit FLAC export runs")
        deep = array.array("i", openmpt_reference.render(song, bits=32))
        check(flac_samples(ws.path("deep"), 24) == [s >> 8 for s in deep],
              "the 24-bit FLAC holds the top 24 bits of libopenmpt's float render")
        # libmodplug stays the default, and renders otherwise.
        check_equal(ws.run(song, "-q", "-o", ws.path("default.wav")).status, 0, "default")
        check_equal(ws.run(song, "-q", "-E", "modplug", "-o", ws.path("modplug.wav")).status, 0,
                    "-E modplug")
        check(read_bytes(ws.path("default.wav")) == read_bytes(ws.path("modplug.wav")),
              "-E modplug is the default engine")
        check(read_bytes(ws.path("default.wav"))[44:] != openmpt_reference.render(song),
              "which is not libopenmpt")


def test_description_and_settings():
    with Workspace() as ws:
        song = ws.module("song.xm", SONG)
        r = ws.run(song, "-E", "openmpt", "-j")
        check_equal(r.status, 0, "-j runs")
        facts = json.loads(r.out)
        check_equal((facts["engine"], facts["length_ms"], facts["orders"], facts["channels"]),
                    ("openmpt", openmpt_reference.duration_ms(song), 3, 2),
                    "-j: the engine, libopenmpt's duration and the song's counts")
        check_equal(json.loads(ws.run(song, "-j").out)["engine"], "modplug", "-j by default")
        r = ws.run(song, "-q", "-E", "openmpt", "-w", "-o", ws.path("x.wav"))
        check_equal((r.status, os.path.getsize(ws.settings_file())), (0, 56),
                    "the engine is not stored: the settings record stays 56 bytes")
        check_equal(json.loads(ws.run(song, "-j").out)["engine"], "modplug",
                    "the next run starts with the default engine")


def test_subsongs():
    with Workspace() as ws:
        # The first order jumps back to itself: the second is a subsong of its own.
        song = ws.module("two.xm", SONG.replace("note 0 1 C-3 2\n",
                                                "note 0 1 C-3 2\nnote 15 1 --- 0 B00\n"))
        facts = json.loads(ws.run(song, "-E", "openmpt", "-j").out)
        lengths = openmpt_reference.subsong_lengths_ms(song)
        check_equal((len(lengths), facts.get("subsongs"), facts["length_ms"]),
                    (2, lengths, lengths[0]),
                    "-j: libopenmpt's subsong lengths, and the first one's as the length")
        r = ws.run(song, "-E", "openmpt", "-i", "-O", "null", stdin=b"")
        check("|Patterns:           |3 patterns          |\n"
              "+--------------------+--------------------+\n"
              "|Subsongs:           |2 subsongs          |\n" in r.out,
              "the information table has a Subsongs row after Patterns", r.out)
        r = ws.run(song, "-i", "-O", "null", stdin=b"")
        check("Subsongs" not in r.out and "subsongs" not in ws.run(song, "-j").out,
              "libmodplug knows no subsongs: no row and no key")
        plain = ws.module("song.xm", SONG)
        check("subsongs" not in ws.run(plain, "-E", "openmpt", "-j").out,
              "a module of one song has no subsongs key")


def test_unknown_engine_is_refused():
    with Workspace() as ws:
        song = ws.module("song.xm", SONG)
        for words in (["-E", "libopenmpt"], ["--engine=OpenMPT"], ["--engine", ""]):
            name = words[-1].split("=")[-1]
            r = ws.run(song, "-q", *words, "-o", ws.path("x.wav"))
            check_equal((r.status, r.err),
                        (2, f">>> ERROR: -E takes an engine (modplug, openmpt), not \"{name}\"\n"),
                        f"{words}: refused with the list of engines")
            check(not os.path.exists(ws.path("x.wav")), f"{words}: nothing exported")
        r = ws.run("-q", "-O", "null", stdin=f"open {song}\nengine foo\nengine\n".encode())
        check_equal((r.status, r.err), (0, "usage: engine [<name>]: the engines are modplug, "
                                           "openmpt\n"), "the shell refuses an unknown name")
        check("engine: modplug\n" in r.out, "and keeps the engine", r)


def test_effects_it_lacks_are_warned_of():
    with Workspace() as ws:
        song = ws.module("song.xm", SONG)
        r = ws.run(song, "-q", "-E", "openmpt", "+R", "+B", "+S", "+N", "-o", ws.path("fx.wav"))
        check_equal((r.status, r.err),
                    (0, ">>> WARNING: noise is not available with the openmpt engine\n"
                        ">>> WARNING: reverb is not available with the openmpt engine\n"
                        ">>> WARNING: megabass is not available with the openmpt engine\n"
                        ">>> WARNING: surround is not available with the openmpt engine\n"),
                    "one warning for each effect, once")
        check(read_bytes(ws.path("fx.wav"))[44:] == openmpt_reference.render(song),
              "and the render goes on without them")
        r = ws.run(song, "-q", "+R", "-o", ws.path("modplug.wav"))
        check_equal((r.status, r.err), (0, ""), "libmodplug has reverb: no warning")


def test_engine_switches_in_the_shell():
    with Workspace() as ws:
        song = ws.module("song.xm", SONG)
        lines = [f"open {song}", "engine", "goto 1", "engine openmpt", "engine", "position",
                 "export", ws.path("openmpt.wav"), "a", "n", "engine modplug", "export",
                 ws.path("modplug.wav"), "a", "engine openmpt", "export", ws.path("again.wav"),
                 "a", "n"]
        r = ws.run("-O", "null", stdin="".join(line + "\n" for line in lines).encode())
        check_equal(r.status, 0, "the shell's run")
        check_equal(re.findall(r"% engine: (\w+)\n", r.out), ["modplug", "openmpt"],
                    "engine prints the engine in use")
        positions = [line[line.index("Order"):] for line in r.out.split("\n") if "Order:" in line]
        check_equal(positions, ["Order: 1 - Pattern: 1 - Row: 0"],
                    "the new engine's module stands at the order the old one was sent to")
        fresh_openmpt = ws.run(song, "-q", "-E", "openmpt", "-o", ws.path("fresh_openmpt.wav"))
        fresh_modplug = ws.run(song, "-q", "-o", ws.path("fresh_modplug.wav"))
        check_equal((fresh_openmpt.status, fresh_modplug.status), (0, 0), "fresh runs")
        check(read_bytes(ws.path("openmpt.wav")) == read_bytes(ws.path("fresh_openmpt.wav")),
              "the openmpt export equals a fresh run's")
        check(read_bytes(ws.path("modplug.wav")) == read_bytes(ws.path("fresh_modplug.wav")),
              "switched back, the modplug export equals a fresh run's")
        check(read_bytes(ws.path("again.wav")) == read_bytes(ws.path("fresh_openmpt.wav")),
              "and a second switch to openmpt too")

        # Chosen before any module is open, the engine reads the next one opened.
        lines = ["engine openmpt", "engine", f"open {song}", "export", ws.path("first.wav"), "a"]
        r = ws.run("-q", "-O", "null", stdin="".join(line + "\n" for line in lines).encode())
        check_equal((r.status, r.err), (0, ""), "engine without a module, then open")
        check(read_bytes(ws.path("first.wav")) == read_bytes(ws.path("fresh_openmpt.wav")),
              "the module opened then is the openmpt engine's")


if __name__ == "__main__":
    test_exports_are_libopenmpts_render()
    test_description_and_settings()
    test_subsongs()
    test_unknown_engine_is_refused()
    test_effects_it_lacks_are_warned_of()
    test_engine_switches_in_the_shell()
    finish()
