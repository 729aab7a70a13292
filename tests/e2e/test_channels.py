"""Channels on the real binary with the openmpt engine: muting and solo judged by
libopenmpt's own muting, stems (names, lengths, silent ones skipped, their sum against the
whole song, the same with any number of workers), the refusals, and the meters on a
terminal."""

import array
import glob
import os
import re
import warnings

import openmpt_reference
import terminal
from harness import BINARY, Workspace, check, check_equal, finish

# Each run names its engine: the openmpt cases and libmodplug's refusals.
ONE_ENGINE = True

with warnings.catch_warnings():
    warnings.simplefilter("ignore", DeprecationWarning)
    import aifc

# One instrument per channel: saw on 1, triangle on 2, square on 3; channels 4 and 5 and
# instrument 4 never sound. Nothing random, so every render of it is the same.
PARTS = """format xm
name Parts
channels 5
speed 3
sample saw 40 8 loop vol=40 saw
sample triangle 64 4 loop vol=48 tri
sample square 32 8 loop vol=30 sqr
sample sine 32 8 loop vol=30 spare
instrument 1 Saw
instrument 2 Tri
instrument 3 Sqr
instrument 4 Spare
pattern 0 32
seq 0 0 4 1 C-4 E-4 G-4 C-5 C-4 E-4 G-4 C-5
seq 1 2 4 2 C-3 G-3 C-3 G-3 C-3 G-3 C-3 G-3
seq 2 1 8 3 E-5 F-5 G-5 A-5
order 0 0
"""

UNSUPPORTED = "channel muting needs the openmpt engine (-E openmpt)"


def wav_samples(path):
    """The 16-bit samples of a WAVE file with the 44-byte header."""
    with open(path, "rb") as f:
        data = f.read()
    return array.array("h", data[44:])


def aiff_samples(path):
    """The samples of a 24-bit AIFF file, read by Python's aifc, as integers."""
    with aifc.open(path, "rb") as f:
        width = f.getsampwidth()
        data = f.readframes(f.getnframes())
    assert width == 3, f"{path}: {width} bytes a sample"
    return [int.from_bytes(data[i:i + 3], "big", signed=True) for i in range(0, len(data), 3)]


def test_solo_is_the_librarys_muting(ws, song):
    result = ws.run("-E", "openmpt", song, "--solo=2", "-o", "solo.wav")
    check_equal(result.status, 0, "--solo export: status")
    want = openmpt_reference.render(song, muted_channels=[0, 2, 3, 4])
    got = ws.path("solo.wav")
    check(wav_samples(got).tobytes() == want, "--solo=2: libopenmpt's render with the "
          "other channels muted")
    result = ws.run("-E", "openmpt", song, "--mute", "1,3-5", "-o", "mute.wav")
    check(open(ws.path("mute.wav"), "rb").read() == open(got, "rb").read(),
          "--mute 1,3-5 is --solo=2")
    whole = openmpt_reference.render(song)
    check(want != whole, "the solo differs from the whole song")


def test_refusals(ws, song):
    cases = [
        (["-o", "x.wav", song, "--mute=2"], UNSUPPORTED, "--mute on libmodplug"),
        (["-o", "x.wav", song, "--stems"], UNSUPPORTED, "--stems on libmodplug"),
        ([song, "--meters"], UNSUPPORTED, "--meters on libmodplug"),
        (["-E", "openmpt", "-o", "x.wav", song, "--solo=6"],
         "the module has 5 channels: there is no channel 6", "a channel past the module's"),
        (["-E", "openmpt", "-o", "x.wav", song, "--mute=0"],
         '--mute: "0" is no list of channels: they count from 1 and ranges run upwards',
         "channel 0"),
        (["-E", "openmpt", "-o", "x.wav", song, "--mute=1;2"],
         '--mute: "1;2" is no list of channels, as 1,3,5-8', "a list that is none"),
        (["-E", "openmpt", song, "--stems"], "--stems needs -o <output file>", "stems without -o"),
        (["-E", "openmpt", song, "--stems", "-o", "-", "-f", "wav"],
         "--stems writes files: -o - cannot hold them", "stems to standard output"),
        (["-E", "openmpt", "-o", "x.wav", song, "--stems=drums"],
         '--stems takes channels or instruments, not "drums"', "an unknown kind of stems"),
        (["-E", "openmpt", "-o", "x.wav", song, "--stems", "--jobs=0"],
         '--jobs takes a number of workers from 1 to 256, not "0"', "no workers"),
    ]
    for words, message, what in cases:
        result = ws.run(*words)
        check_equal(result.status, 2, f"{what}: status")
        check(message in result.err, f"{what}: says why", result)
        check(not os.path.exists(ws.path("x.wav")), f"{what}: no file")
    # Stems that cannot be written fail the job; they are not taken for silent ones.
    result = ws.run("-E", "openmpt", song, "--stems", "-o", ws.path("no/dir/x.wav"))
    check_equal(result.status, 2, "stems into a missing directory: status")
    check("silent" not in result.out and "CAN'T open" in result.err,
          "stems into a missing directory: why", result)
    # A stem named as the module is refused before anything renders.
    module_named = ws.path("take-ch01.xm")
    with open(song, "rb") as src, open(module_named, "wb") as dst:
        dst.write(src.read())
    result = ws.run("-E", "openmpt", module_named, "--stems", "-o", ws.path("take.xm"), "-f", "wav")
    check_equal(result.status, 2, "a stem named as the module: status")
    check(glob.glob(ws.path("take-ch0[2-9].xm")) == [], "a stem named as the module: no stem")


def test_stems(ws, song):
    whole = ws.run("-E", "openmpt", song, "-o", "whole.wav")
    check_equal(whole.status, 0, "whole export: status")
    result = ws.run("-E", "openmpt", song, "--stems", "--jobs=2", "-o", "take.wav")
    check_equal(result.status, 0, "stems: status")
    names = sorted(os.path.basename(p) for p in glob.glob(ws.path("take*.wav")))
    check_equal(names, ["take-ch01.wav", "take-ch02.wav", "take-ch03.wav"],
                "stems: one per audible channel")
    check("silent, not written: ch04, ch05" in result.out, "stems: the silent ones named",
          result)
    full = wav_samples(ws.path("whole.wav"))
    stems = [wav_samples(ws.path(name)) for name in names]
    check(all(len(s) == len(full) for s in stems), "stems: as long as the song")
    worst = max(abs(sum(s[i] for s in stems) - full[i]) for i in range(len(full)))
    check(worst <= len(stems), f"16-bit stems sum to the song within a step each: {worst}")
    for stem, channel in zip(stems, range(3)):
        others = [c for c in range(5) if c != channel]
        check(stem.tobytes() == openmpt_reference.render(song, muted_channels=others),
              f"stem {channel + 1}: libopenmpt's solo of that channel")

    # One worker writes the same files as two.
    one = ws.run("-E", "openmpt", song, "--stems", "--jobs=1", "-o", "one.wav")
    check_equal(one.status, 0, "one worker: status")
    for name in names:
        mine = open(ws.path(name), "rb").read()
        theirs = open(ws.path(name.replace("take", "one")), "rb").read()
        check(mine == theirs, f"{name}: one worker and two write the same file")

    # The float path: the sum is the song within -90 dB of full scale.
    # -f after -o: the extension would choose 16 bits.
    ws.run("-E", "openmpt", song, "-o", "whole.aiff", "-f", "aiff24")
    result = ws.run("-E", "openmpt", song, "--stems", "-o", "take.aiff", "-f", "aiff24")
    check_equal(result.status, 0, "24-bit stems: status")
    full = aiff_samples(ws.path("whole.aiff"))
    stems = [aiff_samples(p) for p in sorted(glob.glob(ws.path("take-ch*.aiff")))]
    check_equal(len(stems), 3, "24-bit stems: one per audible channel")
    worst = max(abs(sum(s[i] for s in stems) - full[i]) for i in range(len(full)))
    bound = 2 ** 23 * 10 ** (-90 / 20)
    check(worst <= bound, f"24-bit stems sum to the song within -90 dB: {worst} <= {bound:.0f}")

    # Instruments: the unused fourth stays silent; FLAC as the extension says.
    result = ws.run("-E", "openmpt", song, "--stems=instruments", "-o", "parts.flac")
    check_equal(result.status, 0, "instrument stems: status")
    names = sorted(os.path.basename(p) for p in glob.glob(ws.path("parts*.flac")))
    check_equal(names, ["parts-in01.flac", "parts-in02.flac", "parts-in03.flac"],
                "instrument stems: one per audible instrument")
    check("silent, not written: in04" in result.out, "instrument stems: the silent one named")


def test_interrupted_stems(ws, song):
    """A signal stops the stems being rendered at a whole chunk, keeps what they hold and
    starts no more; the job fails."""
    import signal
    import subprocess
    import time
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": ws.home}
    run = subprocess.Popen([BINARY, "-E", "openmpt", song, "-l", "1000", "--stems", "--jobs=1",
                            "-o", "cut.wav"], cwd=ws.root, env=env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE)
    time.sleep(1)
    run.send_signal(signal.SIGINT)
    _, err = run.communicate(timeout=30)
    check_equal(run.returncode, 2, "interrupted stems: status")
    check("export interrupted" in err.decode(), "interrupted stems: said", err)
    names = sorted(os.path.basename(p) for p in glob.glob(ws.path("cut-*.wav")))
    check_equal(names, ["cut-ch01.wav"], "interrupted stems: the one begun is kept, no more")


def test_shell(ws, song):
    lines = "\n".join(["mute 2", "solo 1,3", "mute 3", "mute 9", "unmute", "meters",
                       "meters on", "meters", "engine modplug", "mute 1", "meters on", ""])
    result = ws.run("-E", "openmpt", "-i", song, stdin=lines.encode())
    for text in ["muted: 2\n", "muted: 2,4-5\n", "muted: 2-5\n", "muted: none\n",
                 "meters: off\n", "meters: on\n"]:
        check(text in result.out, f"shell: {text.strip()}", result)
    for text in ["the module has 5 channels: there is no channel 9\n",
                 "the modplug engine has no channel meters: meters off\n",
                 UNSUPPORTED + "\n"]:
        check(text in result.err, f"shell: {text.strip()}", result)
    # A muting chosen in the shell holds for its exports.
    lines = "mute 1,3\nexport\nshell.wav\na\nn\n"
    result = ws.run("-E", "openmpt", "-i", song, stdin=lines.encode())
    check("stems (n/c/i)? " in result.out, "export menu: the stems question", result)
    check(wav_samples(ws.path("shell.wav")).tobytes() ==
          openmpt_reference.render(song, muted_channels=[0, 2]),
          "shell: the export has channels 1 and 3 muted")
    result = ws.run("-E", "openmpt", "-i", song, stdin=b"export\nmenu.wav\na\nc\n")
    names = sorted(os.path.basename(p) for p in glob.glob(ws.path("menu*.wav")))
    check_equal(names, ["menu-ch01.wav", "menu-ch02.wav", "menu-ch03.wav"],
                "export menu: channel stems")


# UTF-8 of the bars and of the muted channel's dot, as the latin-1 transcript holds them.
BAR = "(?:\u2581|\u2582|\u2583|\u2584|\u2585|\u2586|\u2587|\u2588)".encode().decode("latin-1")
DOT = "\u00b7".encode().decode("latin-1")


def test_meters(ws, song):
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": ws.home, "TERM": "xterm"}
    with terminal.spawn([BINARY, "-E", "openmpt", "-O", "null", "-l", "-1", "--meters",
                         "--mute=2", song], env=env, cwd=ws.root, cols=3) as term:
        # Five channels on a terminal three wide: two lines, the second channel a dot and
        # the fourth and fifth blank.
        term.expect(re.compile(r"tempo: \d+ *\r?\n" + BAR + DOT + BAR + "\x1b\\[K\r?\n  \x1b\\[K"
                               "\x1b\\[2A\r"))
        term.kill()
    # At the song's end the meters are cleared away below the last status line.
    with terminal.spawn([BINARY, "-E", "openmpt", "-O", "null", "--meters", song], env=env,
                        cwd=ws.root) as term:
        check_equal(term.wait(20), 0, "meters: the song plays to its end")
        check("\n\x1b[J\x1b[A\r\n" in term.text(), "meters: cleared at the end", term.tail())
    # Without a terminal nothing is drawn.
    result = ws.run("-E", "openmpt", "-O", "null", "--meters", song)
    check("\x1b[K" not in result.out and BAR[4:5] not in result.out,
          "meters: nothing drawn without a terminal")


def main():
    with Workspace() as ws:
        song = ws.module("parts.xm", PARTS)
        for test in (test_solo_is_the_librarys_muting, test_refusals, test_stems,
                     test_interrupted_stems, test_shell, test_meters):
            try:
                test(ws, song)
            except terminal.TerminalError as error:
                check(False, f"{test.__name__}: {error}")
    finish()


main()
