"""Songs with more voices sounding at once than the decoder mixes by default (32): a quiet
tone played beside more than 32 louder voices must sound in the WAVE export as loud as it
does alone. A decoder that drops voices mixes the loudest and leaves the quiet tone out."""

import array
import math
import sys
import wave

from harness import Workspace, check, check_equal, finish

RATE = 44100
# A sine of 32 frames a cycle: C-5 plays it at 250 Hz, five cycles in a tick at tempo 125,
# so notes a tick apart sound in phase; G-5 a fifth higher.
TONE_A = 8000 / 32
TONE_B = TONE_A * 2 ** (7 / 12)
SAMPLES = "sample sine 32 512 loop amp=50 c5=8000 tone\ninstrument 1 nna=continue ring\ninstrument 1 plain\n"


def forty_channels(with_loud):
    """32 channels of tone A at volume 12 and 8 of tone B at volume 6, all from row 0."""
    text = f"format it\nchannels 40\n{SAMPLES}pattern 0 64\n"
    if with_loud:
        text += "".join(f"note 0 {c} C-5 2 v12\n" for c in range(32))
    text += "".join(f"note 0 {c} G-5 2 v6\n" for c in range(32, 40))
    return text


def carried_notes(with_loud):
    """One channel whose notes carry on under the next (new note action continue): tone A
    40 times a tick apart, then tone B on a second channel, 41 voices from two channels."""
    text = f"format it\nchannels 2\nspeed 1\n{SAMPLES}pattern 0 200\n"
    if with_loud:
        text += "".join(f"note {row} 0 C-5 1 v12\n" for row in range(40))
    text += "note 40 1 G-5 2 v6\n"
    return text


# The fixtures, and the second of the export both tones sound in.
CASES = [("40 channels", forty_channels, 0.5), ("carried notes", carried_notes, 1.5)]


def left_channel(path):
    with wave.open(path, "rb") as f:
        samples = array.array("h", f.readframes(f.getnframes()))
        if sys.byteorder == "big":
            samples.byteswap()
        return samples[0::f.getnchannels()]


def level(frames, frequency):
    """The amplitude of the strongest sine within 3 Hz of frequency in frames: Goertzel
    on a Hann window, in half-hertz steps."""
    n = len(frames)
    windowed = [v * (0.5 - 0.5 * math.cos(2 * math.pi * i / n)) for i, v in enumerate(frames)]
    best = 0.0
    for step in range(-6, 7):
        w = 2 * math.pi * (frequency + step / 2) / RATE
        c = 2 * math.cos(w)
        s1 = s2 = 0.0
        for v in windowed:
            s1, s2 = v + c * s1 - s2, s1
        best = max(best, math.sqrt(max(0.0, s1 * s1 + s2 * s2 - c * s1 * s2)) * 4 / n)
    return best


def test_every_voice_is_heard():
    with Workspace() as ws:
        for what, fixture, second in CASES:
            levels = {}
            for with_loud in (True, False):
                name = f"{fixture.__name__}-{with_loud}"
                song = ws.module(f"{name}.it", fixture(with_loud))
                r = ws.run(song, "-q", "-o", ws.path(f"{name}.wav"))
                check_equal((r.status, r.err), (0, ""), f"{what}: exported")
                part = left_channel(ws.path(f"{name}.wav"))[int(second * RATE):][:RATE // 2]
                check_equal(len(part), RATE // 2, f"{what}: half a second to measure")
                levels[with_loud] = (level(part, TONE_A), level(part, TONE_B))
            (a, b), (alone_a, alone_b) = levels[True], levels[False]
            check(alone_b > 100 and alone_a < alone_b / 100, f"{what}: the quiet tone alone",
                  levels)
            check(a > 4 * alone_b, f"{what}: the loud voices sound", levels)
            check(0.8 < b / alone_b < 1.25, f"{what}: the quiet tone as loud as alone",
                  f"{b:.0f} beside the loud voices, {alone_b:.0f} alone")


test_every_voice_is_heard()
finish()
