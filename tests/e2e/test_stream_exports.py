"""Exports to standard output and to other targets that cannot seek, read by independent
readers: a WAVE reader written here, flac -t, ogginfo, opusinfo, mpg123. AIFF needs to
seek and is refused; a reader that closes the pipe early ends the export quietly. And the
long options that stand for short ones."""

import os
import struct
import subprocess
import threading

import terminal

from harness import BINARY, STEMS_ANSWER, check, check_equal, finish, long_tune, Workspace


def read_stream_wave(data):
    """A streaming reader's view of a WAVE stream: the header's fields, and the samples as
    every byte after the data chunk's header, whatever its size field says."""
    riff, riff_size, wave = struct.unpack_from("<4sI4s", data, 0)
    fmt, fmt_size, tag, channels, rate, byte_rate, align, bits = struct.unpack_from(
        "<4sIHHIIHH", data, 12)
    chunk, data_size = struct.unpack_from("<4sI", data, 36)
    assert (riff, wave, fmt, chunk) == (b"RIFF", b"WAVE", b"fmt ", b"data")
    return {"riff_size": riff_size, "data_size": data_size, "format": (tag, channels, rate,
                                                                       byte_rate, align, bits),
            "samples": data[44:]}


def stdout_bytes(result):
    return result.out.encode("latin-1")


def tool_accepts(command):
    done = subprocess.run(command, capture_output=True, text=True)
    return done.returncode == 0, done.stdout + done.stderr


def test_wave_and_raw_to_standard_output():
    with Workspace() as ws:
        song = ws.module("song.xm", long_tune("Stream"))
        file = ws.path("file.wav")
        check_equal(ws.run(song, "-q", "-o", file).status, 0, "the file export runs")
        with open(file, "rb") as f:
            whole = f.read()
        # Without -q: the banner, the table and the progress go to standard error.
        r = ws.run(song, "-o", "-", "-f", "wav")
        check_equal(r.status, 0, "-o - -f wav runs")
        wave = read_stream_wave(stdout_bytes(r))
        check_equal((wave["riff_size"], wave["data_size"]), (0xFFFFFFFF, 0xFFFFFFFF),
                    "the stream's sizes say unknown")
        check_equal(wave["format"], (1, 2, 44100, 176400, 4, 16), "the stream's format")
        check(wave["samples"] == whole[44:], "the stream holds the file export's samples")
        check("Exporting audio to WAV ('-')" in r.err and "|Length:" in r.err
              and "Marrowtide" in r.err, "every message went to standard error", r.err[:300])
        piped = ws.run(song, "-o", "/dev/stdout", "-f", "wav")
        check(piped.status == 0 and piped.out == r.out and "|Length:" in piped.err,
              "/dev/stdout on a pipe is standard output, the messages on standard error", piped)
        r = ws.run(song, "-q", "--format=s16be", "--output=-")
        check(r.status == 0 and stdout_bytes(r) == bytes(
            b for i in range(44, len(whole), 2) for b in (whole[i + 1], whole[i])),
              "raw PCM streams as it is (long options)")
        r = ws.run(song, "-q", "-o", "-")
        check_equal((r.status, r.out, r.err),
                    (2, "", ">>> ERROR: -o - writes to standard output, which has no "
                            "extension: -f names the format\n"),
                    "standard output needs -f")
        # A FIFO cannot seek either: the same stream.
        fifo = ws.path("fifo")
        os.mkfifo(fifo)
        got = []
        reader = threading.Thread(target=lambda: got.append(open(fifo, "rb").read()))
        reader.start()
        r = ws.run(song, "-q", "-f", "wav", "-o", fifo)
        reader.join()
        check(r.status == 0 and read_stream_wave(got[0])["data_size"] == 0xFFFFFFFF
              and read_stream_wave(got[0])["samples"] == whole[44:],
              "a FIFO gets the WAVE stream", r)


def test_encoded_streams_are_valid():
    with Workspace() as ws:
        song = ws.module("song.xm", long_tune("Stream"))
        for name, extension, checker in [
            ("flac", "flac", ["flac", "-t", "-s"]),
            ("flac24", "flac", ["flac", "-t", "-s"]),
            ("vorbis", "ogg", ["ogginfo"]),
            ("opus", "opus", ["opusinfo"]),
            ("mp3", "mp3", ["mpg123", "-t", "-q"]),
        ]:
            r = ws.run(song, "-q", "--to=10", "-o", "-", "-f", name, timeout=60)
            path = ws.path(f"piped-{name}.{extension}")
            with open(path, "wb") as f:
                f.write(stdout_bytes(r))
            accepted, said = tool_accepts(checker + [path])
            check(r.status == 0 and r.err == "" and accepted and os.path.getsize(path) > 1000,
                  f"{name}: the stream is valid to {checker[0]}", (r, said))
        # The FLAC stream's samples are the FLAC file's, bit for bit.
        check_equal(ws.run(song, "-q", "--to=10", "-o", ws.path("file.flac")).status, 0,
                    "the FLAC file export runs")
        def flac_samples(path):
            return subprocess.run(["flac", "-d", "-s", "-c", "--force-raw-format",
                                   "--endian=little", "--sign=signed", path],
                                  capture_output=True, check=True).stdout

        streamed = flac_samples(ws.path("piped-flac.flac"))
        check(streamed == flac_samples(ws.path("file.flac")) and len(streamed) == 441000 * 4,
              "the FLAC stream decodes to the FLAC file's samples")


def test_aiff_is_refused():
    with Workspace() as ws:
        song = ws.module("song.xm", long_tune("Stream"))
        for words in (["-f", "aiff16", "-o", "-"], ["-o", "-", "-f", "aiff24"]):
            r = ws.run(song, "-q", *words)
            check_equal((r.status, r.out, r.err),
                        (2, "", ">>> ERROR: AIFF cannot be written to standard output: it needs "
                                "a file it can seek in (WAVE, raw PCM, FLAC, Ogg and MP3 "
                                "stream)\n>>> ERROR: export failed!\n"),
                        f"{words}: AIFF is refused on a pipe")


def test_terminal_is_refused():
    with Workspace() as ws:
        song = ws.module("song.xm", long_tune("Stream"))
        with terminal.spawn([BINARY, song, "-q", "-o", "-", "-f", "wav"],
                            env={"HOME": ws.home}, cwd=ws.root) as term:
            status = term.wait(timeout=30)
            text = term.text()
        check_equal((status, text), (2, ">>> ERROR: -o -: standard output is a terminal; send "
                                        "it to a file or a pipe\n"),
                    "no samples are written onto a terminal")


def test_reader_closing_early():
    with Workspace() as ws:
        song = ws.module("song.xm", long_tune("Stream"))
        for name in ("wav", "flac", "mp3"):
            process = subprocess.Popen(
                [BINARY, song, "-q", "-l", "20", "-o", "-", "-f", name],
                stdout=subprocess.PIPE, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL,
                env={"HOME": ws.home, "PATH": os.environ.get("PATH", "/usr/bin:/bin")})
            head = process.stdout.read(4096)
            process.stdout.close()
            err = process.stderr.read().decode()
            status = process.wait(timeout=60)
            check_equal((len(head), status, err),
                        (4096, 0, ">>> WARNING: standard output was closed by its reader: the "
                                  "export stopped\n"),
                        f"{name}: the export ends quietly when its reader leaves")
        # In the shell the reader of a FIFO leaving ends the export, not the shell.
        fifo = ws.path("fifo")
        os.mkfifo(fifo)

        def read_a_little():
            with open(fifo, "rb") as f:
                f.read(100)

        reader = threading.Thread(target=read_a_little)
        reader.start()
        answers = f"export\nfifo\na\n{STEMS_ANSWER}loops\n"
        r = ws.run(song, "-q", "-l", "20", "-i", stdin=answers.encode(), timeout=60)
        reader.join()
        check(r.status == 0 and r.err == ">>> WARNING: \"fifo\" was closed by its reader: the "
                                          "export stopped\n" and "loops: 20\n" in r.out,
              "the shell goes on after a FIFO's reader left", r)


def test_long_options():
    with Workspace() as ws:
        song = ws.module("song.xm", long_tune("Long"))
        short = ws.run("-V")
        check(short.status == 0 and short.out.startswith("Marrowtide"), "-V prints the version")
        check_equal((ws.run("--version").status, ws.run("--version").out), (0, short.out),
                    "--version is -V")
        a, b = ws.path("a.raw"), ws.path("b.raw")
        ra = ws.run(song, "-q", "-f", "s16le", "-l", "1", "-F", "2", "-E", "openmpt", "-o", a)
        rb = ws.run(song, "-q", "--format=s16le", "--loops", "1", "--fade=2", "--engine",
                    "openmpt", "--output", b)
        with open(a, "rb") as fa, open(b, "rb") as fb:
            check(ra.status == rb.status == 0 and fa.read() == fb.read(),
                  "--format, --loops, --fade, --engine, --output are their short options")


test_wave_and_raw_to_standard_output()
test_encoded_streams_are_valid()
test_aiff_is_refused()
test_terminal_is_refused()
test_reader_closing_early()
test_long_options()
finish()
