"""The MP3 export judged by an independent decoder and reader: mpg123 decodes it back and
its sound is compared with the WAVE export of the same song, stereo and mono; the ID3
frames are read from the file's bytes."""

import array
import math
import shutil
import subprocess
import sys
import wave

import openmpt_reference
from harness import ENGINE, Workspace, check, check_equal, finish

# Two voices panned hard apart, with a rest where the WAVE export is silent: a stereo
# fault (channels swapped, noise in the silence) shows as a poor match.
SONG = """format it
name Two Sides
channels 2
tempo 150
sample saw 37 40 loop lead
sample triangle 24 60 loop pad
pattern 0 32
seq 0 0 2 1 C-4 E-4 G-4 C-5 G-4 E-4 C-4 ===
note 0 0 C-4 1 X00
seq 1 0 4 2 C-5 A-4 F-4 ===
note 0 1 C-5 2 XFF
pattern 1 16
note 0 0 ^^^
note 0 1 ^^^
pattern 2 32
seq 0 0 4 1 D-4 F-4 A-4 D-5 A-4 F-4 D-4 F-4
seq 1 2 4 2 A-5 F-5 D-5 F-5 A-5 F-5 D-5 F-5
order 0 1 2
"""

# How far the decoded MP3 may be shifted against the WAVE export: the encoder's delay and
# padding, which a decoder removes only when it trusts the encoder's header.
MAX_LAG = 2400
# Frames the lag is searched on: a window from where the song has sound.
WINDOW = 2048


def read_wave(path):
    """(channels, rate, samples) of a 16-bit WAVE file."""
    with wave.open(path, "rb") as f:
        check_equal(f.getsampwidth(), 2, f"{path}: 16-bit samples")
        samples = array.array("h", f.readframes(f.getnframes()))
        if sys.byteorder == "big":
            samples.byteswap()
        return f.getnchannels(), f.getframerate(), samples


def mono_mix(samples, channels):
    if channels == 1:
        return list(samples)
    return [samples[i] + samples[i + 1] for i in range(0, len(samples) - 1, 2)]


def best_lag(reference, decoded):
    """The shift of decoded (in frames) that best matches reference: the largest
    normalised correlation over a window taken where the reference is loud."""
    start = next(i for i, v in enumerate(reference) if abs(v) > 1000) + MAX_LAG
    part = reference[start:start + WINDOW]
    best, best_score = 0, -math.inf
    for lag in range(-MAX_LAG, MAX_LAG + 1):
        at = start + lag
        if at < 0 or at + WINDOW > len(decoded):
            continue
        other = decoded[at:at + WINDOW]
        energy = sum(v * v for v in other)
        if energy == 0:
            continue
        score = sum(a * b for a, b in zip(part, other)) / math.sqrt(energy)
        if score > best_score:
            best, best_score = lag, score
    return best


def signal_to_noise(reference, decoded, channels, lag):
    """The ratio in dB of the reference's energy to that of the difference, every channel,
    over the frames both cover once decoded is shifted by lag frames."""
    signal = noise = 0
    frames = len(reference) // channels
    for frame in range(max(0, -lag), min(frames, len(decoded) // channels - lag)):
        for c in range(channels):
            a = reference[frame * channels + c]
            b = decoded[(frame + lag) * channels + c]
            signal += a * a
            noise += (a - b) * (a - b)
    return 10 * math.log10(signal / noise) if noise else math.inf


def decode(path):
    """The MP3 at path decoded by mpg123 into a WAVE file; (channels, rate, samples)."""
    out = path + ".decoded.wav"
    done = subprocess.run(["mpg123", "-q", "-w", out, path], capture_output=True)
    check_equal(done.returncode, 0, f"mpg123 decodes {path}")
    return read_wave(out)


def test_sound_matches_the_wave_export():
    if shutil.which("mpg123") is None:
        check(False, "mpg123 is installed (scripts/install-deps installs it)")
        return
    with Workspace() as ws:
        song = ws.module("sides.it", SONG)
        for channels, rate in ((2, 44100), (1, 44100), (2, 22050)):
            what = f"{'stereo' if channels == 2 else 'mono'} at {rate} Hz"
            reference = ws.path(f"{channels}-{rate}.wav")
            mp3 = ws.path(f"{channels}-{rate}.mp3")
            for out in (reference, mp3):
                r = ws.run(song, "-q", "-c", str(channels), "-r", str(rate), "-o", out)
                check_equal((r.status, r.err), (0, ""), f"{what}: export to {out}")
            wave_channels, wave_rate, wave_samples = read_wave(reference)
            mp3_channels, mp3_rate, mp3_samples = decode(mp3)
            check_equal((wave_channels, wave_rate, mp3_channels, mp3_rate),
                        (channels, rate, channels, rate),
                        f"{what}: channels and rate")
            lag = best_lag(mono_mix(wave_samples, channels), mono_mix(mp3_samples, channels))
            snr = signal_to_noise(wave_samples, mp3_samples, channels, lag)
            check(snr >= 15, f"{what}: the MP3 sounds as the WAVE export does",
                  f"{snr:.1f} dB at a lag of {lag} frames")
            print(f"{what}: {snr:.1f} dB")


def id3v2_frames(data):
    """The frames of the ID3v2.3/2.4 tag at the start of data, by frame id: (encoding
    byte, the rest of the frame's body)."""
    check_equal(data[:3], b"ID3", "the file starts with an ID3v2 tag")
    version = data[3]
    size = 0
    for b in data[6:10]:
        size = size << 7 | b
    frames = {}
    at = 10
    while at + 10 <= 10 + size and data[at] != 0:
        name = data[at:at + 4].decode("latin-1")
        length = 0
        for b in data[at + 4:at + 8]:
            length = (length << 7 | b) if version == 4 else (length << 8 | b)
        body = data[at + 10:at + 10 + length]
        frames[name] = (body[0], body[1:])
        at += 10 + length
    return frames


def id3v1_texts(data):
    """The title and comment of the ID3v1 tag in the last 128 bytes of data, which are
    ISO-8859-1 by definition."""
    tag = data[-128:]
    check_equal(tag[:3], b"TAG", "the file ends with an ID3v1 tag")
    title = tag[3:33].rstrip(b"\0 ").decode("latin-1")
    comment = tag[97:127].split(b"\0", 1)[0].rstrip(b" ").decode("latin-1")
    return title, comment


def test_id3_texts_are_latin1():
    # The comment is longer than the ID3v1 tag holds, so the encoder writes both tags.
    comment = "Bientôt, le sapin et la neige sur tous les toits"
    cases = [  # the song name's bytes in the module, the title a reader shows
        ("Café Noël".encode("latin-1"), "Café Noël"),
        ("Café Noël".encode("utf-8"), "Café Noël"),
        ("Ωmega Noël €uro".encode("utf-8"), "?mega Noël ?uro"),
    ]
    with Workspace() as ws:
        for i, (name, title) in enumerate(cases):
            description = (b"format it\nname " + name + b"\nmessage " + comment.encode("utf-8")
                           + b"\nsample square 16 64 loop beep\npattern 0 16\nnote 0 0 C-4 1\n")
            song = ws.module(f"{i}.it", description)
            expected_comment = comment
            if ENGINE == "openmpt":
                # libopenmpt reads IT texts in code page 437 and gives them in UTF-8; what
                # ISO-8859-1 lacks of them becomes '?'.
                title, expected_comment = (
                    openmpt_reference.metadata(song, key).decode().encode("latin-1", "replace")
                    .decode("latin-1") for key in ("title", "message_raw"))
            mp3 = ws.path(f"{i}.mp3")
            r = ws.run(song, "-q", "-o", mp3)
            check_equal(r.status, 0, f"{title}: exported")
            with open(mp3, "rb") as f:
                data = f.read()
            frames = id3v2_frames(data)
            encoding, text = frames.get("TIT2", (None, b""))
            check_equal((encoding, text.rstrip(b"\0").decode("latin-1")), (0, title),
                        f"{title}: the ID3v2 title, marked ISO-8859-1")
            # COMM: a language, a description ended by a zero, the text.
            encoding, body = frames.get("COMM", (None, b"\0\0\0\0"))
            text = body[3:].split(b"\0", 1)[1].rstrip(b"\0").decode("latin-1")
            check_equal((encoding, text), (0, expected_comment), f"{title}: the ID3v2 comment")
            v1_title, v1_comment = id3v1_texts(data)
            check_equal(v1_title, title, f"{title}: the ID3v1 title")
            check(len(v1_comment) >= 28 and expected_comment.startswith(v1_comment),
                  f"{title}: the ID3v1 comment, cut", v1_comment)


test_sound_matches_the_wave_export()
test_id3_texts_are_latin1()
finish()
