"""Playback benchmark: plays 30 s of a busy fixture through a private PulseAudio server
with a null sink, with the program (-O pulse on a pseudo-terminal, and with -q) and with
pacat --latency-msec=100 playing the program's own render of the same song, three rounds
each, while parec records the sink's monitor. Reports per run:

- first status: launch to the first status line (the program only), and how long after
  the first sound it came (negative: before it);
- first sound: launch to the first sound on the sink, from the recording (the recording's
  start is known to about its fragment, 10 ms, so a figure near 0 may come out negative);
- server CPU: the sound server's user and system seconds over the run;
- client CPU: the client's own user and system seconds;
- quiet windows: 50 ms windows of the recording that are near-silent where the render
  has sound (after aligning the two at their first sound);
- gaps: runs of at least 10 ms of digital silence inside the recording's sound, which a
  dropout leaves and a 50 ms window may straddle.

Usage: playback_bench.py (MARROWTIDE and MAKE_MODULE name the binaries, as for the tests).
"""

import array
import os
import resource
import subprocess
import sys
import time
import wave

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "e2e"))
import terminal  # noqa: E402
from harness import BINARY, STATUS, Workspace  # noqa: E402
from pulse import PulseServer  # noqa: E402

PROGRAM = os.path.abspath(BINARY)  # the clients run in the workspace
RATE = 44100
CHANNELS = 2
FRAME_BYTES = 4
ROUNDS = 3
WINDOW = RATE // 20  # 50 ms
# A window is near-silent at a twentieth of the render's level there (-26 dB); the render
# counts as sounding where its level is above -50 dBFS.
QUIET_RATIO = 0.05
SOUNDING_RMS = 32768 * 10 ** (-50 / 20)
GAP_FRAMES = RATE // 100  # 10 ms
# parec's fragments: short enough to date the first sound to about this much.
RECORD_LATENCY_MSEC = 10

# 8 channels, 4 orders of 64 rows at speed 6, tempo 125: 30.72 s that never fall silent.
# A sustained bass and a pad hold under arpeggios and a melody on looping samples.
FIXTURE = """format s3m
name Bench Stage
channels 8
sample square 64 64 loop vol=48 bass
sample saw 32 64 loop vol=40 lead
sample triangle 32 64 loop vol=48 pad
sample sine 16 64 loop vol=40 bell
pattern 0
seq 0 0 16 1 C-3 A-2 F-2 G-2
seq 1 0 16 3 E-4 C-4 A-3 B-3
seq 2 0 2 2 C-5 E-5 G-5 C-6 E-5 G-5 C-6 E-6
seq 3 0 4 4 G-5 . E-5 . C-5 . E-5 . A-5 . F-5 . D-5 . G-5
seq 4 1 2 2 v32 E-4 G-4 C-5 G-4
seq 5 0 8 3 v40 G-4 . E-4 . C-4 . D-4 .
seq 6 2 4 4 v24 C-6 D-6 E-6 G-6
seq 7 0 32 1 v32 C-2 G-2
pattern 1
copy 0
seq 0 0 16 1 A-2 F-2 D-2 E-2
seq 3 0 4 4 E-5 . C-5 . A-4 . C-5 . F-5 . D-5 . B-4 . E-5
pattern 2
copy 0
seq 2 0 2 2 F-5 A-5 C-6 F-6 D-5 F-5 A-5 D-6
pattern 3
copy 1
seq 6 0 2 4 v20 G-5 A-5 B-5 D-6
order 0 1 2 3
"""


def cpu_seconds_of(pid):
    """User plus system seconds of a running process, from /proc."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def children_cpu_seconds():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def read_frames(path, offset=0):
    """The left-plus-right mono sum of 16-bit stereo PCM, as a list of ints."""
    samples = array.array("h")
    with open(path, "rb") as f:
        f.seek(offset)
        data = f.read()
    samples.frombytes(data[:len(data) // FRAME_BYTES * FRAME_BYTES])
    if sys.byteorder != "little":
        samples.byteswap()
    return [samples[i] + samples[i + 1] for i in range(0, len(samples), 2)]


def window_levels(frames):
    """The RMS of each whole 50 ms window (of the mono sum, halved)."""
    levels = []
    for start in range(0, len(frames) - WINDOW + 1, WINDOW):
        part = frames[start:start + WINDOW]
        levels.append((sum(x * x for x in part) / WINDOW) ** 0.5 / 2)
    return levels


def first_sound(frames):
    for i, x in enumerate(frames):
        if abs(x) > 64:
            return i
    return None


def count_gaps(frames, begin, end):
    """Runs of GAP_FRAMES or more frames of exact silence between begin and end."""
    gaps = run = 0
    for x in frames[begin:end]:
        if x == 0:
            run += 1
            if run == GAP_FRAMES:
                gaps += 1
        else:
            run = 0
    return gaps


def compare(recording, reference):
    """Quiet windows and gaps of a recording against the reference render."""
    start = first_sound(recording)
    if start is None:
        return None, None
    ref_start = first_sound(reference)
    heard = window_levels(recording[start:])
    expected = window_levels(reference[ref_start:])
    quiet = sum(1 for got, want in zip(heard, expected)
                if want > SOUNDING_RMS and got < want * QUIET_RATIO)
    last = max(i for i, x in enumerate(recording) if x != 0)
    return quiet, count_gaps(recording, start, last)


class Recorder:
    """parec on the sink's monitor into a raw file, and the frame count at a moment."""

    def __init__(self, server, path, env):
        self.path = path
        self.process = subprocess.Popen(
            ["parec", "--device=" + server.monitor, "--raw", "--format=s16le",
             f"--rate={RATE}", f"--channels={CHANNELS}",
             f"--latency-msec={RECORD_LATENCY_MSEC}", path],
            env=env, stdin=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        while self.frames() < RATE // 2:  # half a second of silence before the launch
            if time.monotonic() > deadline or self.process.poll() is not None:
                raise RuntimeError("parec does not record")
            time.sleep(0.01)

    def frames(self):
        try:
            return os.path.getsize(self.path) // FRAME_BYTES
        except OSError:
            return 0

    def stop(self):
        self.process.terminate()
        self.process.wait()


def run_client(server, env, command, workdir, name, on_terminal):
    """One run of command while recording; returns the figures (see the module comment)."""
    record = os.path.join(workdir, name + ".raw")
    recorder = Recorder(server, record, env)
    server_before = cpu_seconds_of(server.pid)
    launch_frame = recorder.frames() + RATE * RECORD_LATENCY_MSEC // 1000
    children_before = children_cpu_seconds()
    launched = time.monotonic()
    first_status = None
    if on_terminal:
        with terminal.spawn(command, env=env, cwd=workdir) as term:
            term.expect(STATUS, timeout=30)
            first_status = time.monotonic() - launched
            status = term.wait(timeout=120)
    else:
        status = subprocess.run(command, env=env, cwd=workdir, stdin=subprocess.DEVNULL,
                                timeout=120).returncode
    client_cpu = children_cpu_seconds() - children_before
    server_cpu = cpu_seconds_of(server.pid) - server_before
    time.sleep(0.3)  # the recording's tail
    recorder.stop()
    if status != 0:
        raise RuntimeError(f"{command[0]} ended with status {status}")
    return {"first_status": first_status, "server_cpu": server_cpu, "client_cpu": client_cpu,
            "record": record, "launch_frame": launch_frame}


def figures(run, reference):
    recording = read_frames(run["record"])
    start = first_sound(recording)
    run["first_sound"] = None if start is None else (start - run["launch_frame"]) / RATE
    run["quiet"], run["gaps"] = compare(recording, reference)
    os.unlink(run["record"])
    return run


def show(name, runs):
    def ms(value):
        return "-" if value is None else f"{value * 1000:.0f}"

    print(f"{name}")
    print("  round  first status ms  after sound ms  first sound ms  server CPU s  "
          "client CPU s  quiet windows  gaps")
    for n, run in enumerate(runs, 1):
        after = None
        if run["first_status"] is not None and run["first_sound"] is not None:
            after = run["first_status"] - run["first_sound"]
        print(f"  {n:5}  {ms(run['first_status']):>15}  {ms(after):>14}  "
              f"{ms(run['first_sound']):>14}  "
              f"{run['server_cpu']:12.2f}  {run['client_cpu']:12.2f}  "
              f"{run['quiet']!s:>13}  {run['gaps']!s:>4}")
    return sorted(run["server_cpu"] for run in runs)[len(runs) // 2]


def main():
    with Workspace() as ws, PulseServer() as server:
        song = ws.module("stage.s3m", FIXTURE)
        render = ws.path("render.wav")
        done = subprocess.run([PROGRAM, song, "-d", "-q", "-f", "wav", "-o", render],
                              env={"PATH": os.environ.get("PATH", ""), "HOME": ws.home},
                              capture_output=True)
        if done.returncode != 0:
            sys.exit(f"bench: the render failed: {done.stderr.decode('latin-1')}")
        pcm = ws.path("render.raw")
        with wave.open(render, "rb") as f, open(pcm, "wb") as out:
            out.write(f.readframes(f.getnframes()))
        reference = read_frames(pcm)
        ref_quiet = sum(1 for level in window_levels(reference[first_sound(reference):])
                        if level <= SOUNDING_RMS)
        print("load average at the start: %.2f %.2f %.2f (the figures want an idle machine)"
              % os.getloadavg())
        print(f"fixture: {len(reference) / RATE:.2f} s, {ref_quiet} quiet windows in the "
              "render itself")

        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": ws.home,
               "TERM": "xterm", **server.client_env()}
        idle_before = cpu_seconds_of(server.pid)
        time.sleep(5)
        idle = (cpu_seconds_of(server.pid) - idle_before) / 5 * 30
        print(f"server alone (its silent keeper stream): {idle:.2f} CPU s per 30 s\n")

        clients = [
            ("marrowtide -O pulse", [PROGRAM, song, "-d", "-O", "pulse"], True),
            ("marrowtide -O pulse -q", [PROGRAM, song, "-d", "-O", "pulse", "-q"], False),
            ("pacat --latency-msec=100", ["pacat", "--raw", "--format=s16le", f"--rate={RATE}",
                                          f"--channels={CHANNELS}", "--latency-msec=100", pcm],
             False),
        ]
        results = {name: [] for name, _, _ in clients}
        # Rounds interleave the clients, so that a busy spell of the machine touches all.
        for n in range(ROUNDS):
            for name, command, on_terminal in clients:
                run = run_client(server, env, command, ws.root, f"{n}", on_terminal)
                results[name].append(figures(run, reference))
        medians = {name: show(name, results[name]) for name, _, _ in clients}
        reference_cpu = medians["pacat --latency-msec=100"]
        print()
        for name, _, _ in clients[:2]:
            print(f"server CPU, {name} against pacat: {medians[name] / reference_cpu:.2f} "
                  "(medians)")


if __name__ == "__main__":
    main()
