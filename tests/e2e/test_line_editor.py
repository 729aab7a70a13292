"""The shell's line editor on a pseudo-terminal: editing keys, the up key and the '!'
forms on one history, Tab completion of command words and file names (at the shell
prompt and at the questions for a file name), the ends by Ctrl-D, Ctrl-C and SIGTERM with
the terminal's settings as they were; Ctrl-Z and fg under a job-control shell, a resize
in the middle of a line, the user's ~/.editrc (its bindings win, read once, never waited
on); and through a pipe, the same keys as plain bytes."""

import os
import re
import signal
import time

import terminal
from harness import (BINARY, ENGINES_LINE, STEMS_ANSWER, Workspace, check, check_equal,
                     export_lines, finish)
from screen import Screen

VERSION = "Marrowtide B5.1, September 2006\n"
BANNER = VERSION + "compiled by root at Fri Oct 16 10:23:48 UTC 2026 on FreeBSD\n"
SHELL_LINES = (">>> Launching the command interpreter...\n"
               ">>> Type 'help' and <ENTER> to get a list of available commands.\n"
               ">>> Configure the advanced features with the 'setadvanced' command.\n")
EXPORT_QUESTION = "Export to filename [press enter to cancel]? "
FILENAME = "filename> "
ITEM_MENU_END = "q) QUIT\noption> "

CTRL_A, CTRL_C, CTRL_D, CTRL_E, CTRL_U, CTRL_W = "\x01", "\x03", "\x04", "\x05", "\x15", "\x17"
CTRL_Z = "\x1a"
LEFT, RIGHT, UP, DOWN = "\x1b[D", "\x1b[C", "\x1b[A", "\x1b[B"
HOME, END, BACKSPACE, TAB = "\x1b[H", "\x1b[F", "\x7f", "\t"


def tune(title):
    return (f"format xm\nname {title}\nchannels 4\nsample square 16 64 loop beep\n"
            "instrument 1 beeper\npattern 0 16\nnote 0 0 C-4 1\n")


def environment(ws):
    return {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": ws.home, "TERM": "xterm",
            "LANG": "C.UTF-8"}


def start(ws):
    term = terminal.spawn([BINARY, "-O", "null"], env=environment(ws), cwd=ws.root)
    prompt = f"marrowtide[{ws.root}]% "
    term.expect(prompt)
    return term, prompt


def remembered(term, prompt):
    """What the shell remembered of the line just run, as '!' prints it."""
    term.send_line("!")
    return term.expect(re.compile(r"!\n(.*)\n" + re.escape(prompt))).group(1)


def test_editing_keys_and_history(ws):
    edits = [
        ("vrsion" + CTRL_A + RIGHT + "e", "version"),
        ("ersion" + HOME + "v" + END + " x", "version x"),
        ("verZsion" + LEFT * 4 + BACKSPACE, "version"),
        ("ersion" + CTRL_A + "v" + CTRL_E + " y", "version y"),
        ("volume 10 junk" + CTRL_W + "20", "volume 10 20"),
        ("garbage" + CTRL_U + "volume 30", "volume 30"),
        ("junk volume 35" + LEFT * 9 + CTRL_U, "volume 35"),  # only what is before the cursor
        ("volume 40X" + LEFT + CTRL_D, "volume 40"),  # Ctrl-D on a line deletes, not ends
    ]
    term, prompt = start(ws)
    with term:
        check(not term.terminal_mode().canonical, "the prompt reads keys, not lines",
              term.terminal_mode())
        for keys, line in edits:
            term.send_line(keys)
            term.expect(prompt)
            check_equal(remembered(term, prompt), line, f"keys {keys!r} give the line")

        # The up key walks back from the newest line; a blank line is passed over but
        # stays the newest for '!'.
        for line in ["volume 50", "volume 60", ""]:
            term.send_line(line)
            term.expect(prompt)
        check_equal(remembered(term, prompt), "", "'!' after an empty line prints it")
        term.send_line(UP + UP)
        term.expect(prompt)
        check_equal(remembered(term, prompt), "volume 50", "two ups recall the line before last")
        term.send_line("volume")
        term.expect("volume: 50\n" + prompt)
        term.send_line(UP + UP + UP + DOWN)
        term.expect(prompt)
        check_equal(remembered(term, prompt), "volume 50", "down walks forward again")
        term.send_line(UP + CTRL_U + "version")
        shown = term.expect(prompt)
        term.send_line("!!")
        again = term.expect(prompt)
        check_equal((term.text()[:shown.start()].endswith(BANNER + ENGINES_LINE),
                     term.text()[shown.end():again.start()].endswith("!!\n" + BANNER
                                                                     + ENGINES_LINE)),
                    (True, True), "an edited recalled line runs and '!!' repeats it")
        term.send_line("quit")
        check_equal(term.wait(), 0, "quit ends the session")


def test_completion_at_the_prompt(ws):
    ws.module("Long Song.xm", tune("Long Song"))
    ws.module("tune-a.xm", tune("Tune A"))
    ws.module("tune-b.xm", tune("Tune B"))
    ws.module("\u00dcber.xm", tune("Uber Song"))
    os.mkdir(ws.path("tunes"))
    term, prompt = start(ws)
    with term:
        term.send_line("vers" + TAB)
        term.expect(VERSION)
        term.expect(prompt)
        check_equal(remembered(term, prompt), "version ", "a command word is completed")
        term.send("re" + TAB + TAB)
        term.expect(re.compile(r"\nresampling +reset +reverb *\n"))
        term.send(CTRL_U)

        term.send_line("open Lo" + TAB)
        term.expect("Long Song")
        term.expect(prompt)
        check_equal(remembered(term, prompt), "open Long Song.xm ",
                    "a file name with a blank is completed whole, unquoted")
        term.send("open tu" + TAB + TAB)
        term.expect(re.compile(r"\ntune-a\.xm +tune-b\.xm +tunes/ *\n"))
        term.send_line("-b" + TAB)
        term.expect("Tune B")
        term.expect(prompt)
        check_equal(remembered(term, prompt), "open tune-b.xm ",
                    "the second Tab lists, typing on completes the one wanted")
        # Typed UTF-8 stays whole through the editor and its completion.
        term.send("open \u00dcb".encode("utf-8") + b"\t\r")
        term.expect("Uber Song")
        term.expect(prompt)
        check_equal(remembered(term, prompt), "open \u00dcber.xm ".encode("utf-8").decode("latin-1"),
                    "a name with a non-ASCII letter is completed")
        term.send_line("cd tunes" + TAB)
        term.expect(f"marrowtide[{ws.path('tunes')}]% ")
        term.send_line("quit")
        check_equal(term.wait(), 0, "quit ends the session")


def test_completion_at_file_questions(ws):
    first = ws.module("tune-a.xm", tune("Tune A"))
    ws.module("tune-b.xm", tune("Tune B"))
    os.mkdir(ws.path("outdir"))
    with open(ws.path("saved-list.txt"), "w") as playlist:
        playlist.write(first + "\n")
    term, prompt = start(ws)
    with term:
        term.send_line("open tune-a.xm")
        term.expect(prompt)
        term.send_line("export")
        term.expect(EXPORT_QUESTION)
        term.send_line("out" + TAB + "song.wav")
        term.expect("format> ")
        term.send_line("a")
        for answer in STEMS_ANSWER.splitlines():
            term.expect("stems (n/c/i)? ")
            term.send_line(answer)
        term.expect(prompt)
        with open(ws.path("outdir/song.wav"), "rb") as wav:
            check_equal(wav.read(4), b"RIFF", "the export question completed the directory")

        term.send_line("playlist")
        term.expect("option> ")
        term.send_line("b")
        term.expect(FILENAME)
        term.send_line("saved" + TAB)
        term.expect("   0: Tune A [XM]\n")
        term.expect(ITEM_MENU_END)
        term.send_line("n")
        term.expect(FILENAME)
        term.send_line("tune-b" + TAB)
        term.expect(ITEM_MENU_END)
        term.send_line("s")
        term.expect(FILENAME)
        term.send_line("saved" + TAB)
        term.expect(ITEM_MENU_END)
        term.send_line("q")
        term.expect("[y/n]? ")
        term.send_line("y")
        term.expect(prompt)
        term.send_line("quit")
        check_equal(term.wait(), 0, "quit ends the session")
    with open(ws.path("saved-list.txt")) as playlist:
        names = [os.path.basename(line) for line in playlist.read().splitlines()]
    check_equal(names, ["tune-a.xm", "tune-b.xm"],
                "load, new item and save took the completed names, nothing added")


def test_typed_ahead_and_ctrl_d_at_a_question(ws):
    ws.module("tune-a.xm", tune("Tune A"))
    term, prompt = start(ws)
    with term:
        term.send_line("open tune-a.xm")
        term.expect(prompt)
        # Ctrl-D at a question other than the prompt is its empty answer and no more: the
        # prompt after it waits for the user.
        term.send_line("export")
        term.expect(EXPORT_QUESTION)
        term.send(CTRL_D)
        term.expect(prompt)
        check(os.listdir(ws.root).count("typed.wav") == 0, "Ctrl-D cancelled the export")
        # Lines pasted in one go, the format question's plain answer among the edited
        # ones: every line reaches the question it was meant for.
        lines = [*export_lines("typed.wav", "a"), "version", "volume 70", "!"]
        term.send("".join(line + "\r" for line in lines))
        term.expect(re.compile(r"!\nvolume 70\n" + re.escape(prompt)))
        check(BANNER in term.text(), "the version ran after the export", term.tail(400))
        term.send_line("quit")
        check_equal(term.wait(), 0, "quit ends the session")
    with open(ws.path("typed.wav"), "rb") as wav:
        check_equal(wav.read(4), b"RIFF", "the pasted export wrote its file")


def test_ends_restore_the_terminal(ws):
    cases = [
        ("Ctrl-D on an empty line", [CTRL_D], None, 0, "^D\n"),
        ("Ctrl-C in a half-typed line", ["vers", CTRL_C], None, 0,
         ">>> \n[exiting by signal 2]\n"),
        ("SIGTERM at the prompt", ["vers"], signal.SIGTERM, 0, ">>> \n[exiting by signal 15]\n"),
        ("Ctrl-C at a file name question", ["playlist\r", "c\r", "n\r", "tu", CTRL_C], None, 0,
         ">>> \n[exiting by signal 2]\n"),
    ]
    for what, keys, sig, status, ending in cases:
        term, prompt = start(ws)
        with term:
            for key in keys:
                if key.endswith("\r"):
                    term.send(key)
                    term.expect(FILENAME if key == "n\r" else "option> ")
                else:
                    term.send(key)
            if sig is not None:
                term.expect(keys[-1])
                term.kill(sig)
            check_equal(term.wait(), status, f"{what}: exit status")
            check(term.text().endswith(ending), f"{what}: ends with {ending!r}", term.tail(200))
            check_equal(term.terminal_settings(), term.settings_at_start,
                        f"{what}: the terminal's settings are as the program found them")


def test_pipe_takes_the_keys_as_bytes(ws):
    # At a pipe no editor runs: Tab and an arrow key are characters of the line, and the
    # program writes no escape code of its own.
    lines = ["vers" + TAB, UP, "!!", "!", "version"]
    r = ws.run(stdin="".join(line + "\n" for line in lines).encode("latin-1"))
    prompt = f"marrowtide[{ws.root}]% "
    check_equal(r.out, BANNER + SHELL_LINES + prompt * 4 + UP + "\n" + prompt + BANNER
                + ENGINES_LINE + prompt
                + "\n", "the prompts, the '!' line and the version, nothing else")
    check_equal(r.err, ">>> WARNING: vers: invalid command\nTry: `help'\n"
                + (f">>> WARNING: {UP}: invalid command\nTry: `help'\n") * 2,
                "the Tab is trimmed, the arrow's bytes are the command word")


def test_stop_and_resume_under_a_shell(ws):
    # dash edits no line itself: the terminal's modes at its prompt are the plain ones.
    env = dict(environment(ws), PS1="SHELL$ ")
    term = terminal.spawn(["dash", "-i"], env=env, cwd=ws.root)
    with term:
        term.expect("SHELL$ ")
        at_the_shell = term.terminal_settings()
        term.send_line(f"{BINARY} -O null")
        prompt = f"marrowtide[{ws.root}]% "
        term.expect(prompt)
        for round in range(2):
            term.send("vers")
            term.expect("vers")
            term.send(CTRL_Z)
            term.expect("Stopped")
            term.expect("SHELL$ ")
            check_equal(term.terminal_settings(), at_the_shell,
                        f"stop {round}: the shell gets the terminal as the program found it")
            term.send_line("fg")
            # The line comes back whole, from the start of a row, and edits as before.
            term.expect("\r\x1b[J" + prompt + "vers")
            check(not term.terminal_mode().canonical and not term.terminal_mode().echo,
                  f"stop {round}: after fg the editor has its modes back", term.terminal_mode())
            term.send(TAB + "\r")
            term.expect(BANNER + ENGINES_LINE + prompt)
            resumed = term.text()[term.text().rindex("SHELL$ fg"):]
            check_equal(resumed.count(prompt + "vers"), 1, f"stop {round}: drawn once")
        term.send_line("quit")
        term.expect("SHELL$ ")
        check_equal(term.terminal_settings(), at_the_shell,
                    "after quit the terminal is as the program found it")
        term.send_line("exit")
        check_equal(term.wait(), 0, "the shell ends")


def settled(term, quiet=0.2):
    """The transcript once the program has written nothing for quiet seconds."""
    text = term.transcript
    while True:
        time.sleep(quiet)
        if term.transcript == text:
            return text
        text = term.transcript


def test_resize_redraws_at_the_new_width(ws):
    screen = Screen(24, 60)
    term = terminal.spawn([BINARY, "-O", "null"], env=environment(ws), cwd=ws.root, cols=60)
    prompt = f"marrowtide[{ws.root}]% "
    with term:
        term.expect(prompt)
        # Narrower, wider, narrower again: each time the line is drawn at the new width,
        # and Home goes where the answer begins.
        line = "volume " + "1" * 60
        term.send(line)
        term.expect(line[-20:])
        fed = 0
        for n, cols in enumerate([30, 70, 40]):
            text = settled(term)
            screen.feed(text[fed:])
            fed = len(text)
            term.resize(24, cols)
            screen.resize(24, cols)
            term.send(CTRL_A + "Z" + CTRL_E)
            line = "Z" + line
            text = prompt + line
            wanted = [text[i:i + cols] for i in range(0, len(text), cols)]
            deadline = time.monotonic() + 10
            while True:
                now = term.transcript
                drawn = screen.copy()
                drawn.feed(now[fed:])
                rows = drawn.lines()[drawn.row - len(wanted) + 1:drawn.row + 1]
                if rows == wanted or time.monotonic() > deadline:
                    break
                time.sleep(0.05)
            check_equal(rows, wanted, f"resize {n} to {cols} columns: the line at the new width")
            screen, fed = drawn, len(now)
        term.resize(24, 200)  # the prompt on one row again, for remembered()
        term.send("\r")
        check_equal(remembered(term, prompt), line, "the answer holds every edit")
        term.send_line("quit")
        check_equal(term.wait(), 0, "quit ends the session")


def test_user_configuration(ws):
    with open(os.path.join(ws.home, ".editrc"), "w") as f:
        f.write("# the user's own keys, over the program's\n"
                "  bind ^U ed-move-to-beg\nbind ^W ed-move-to-end\n"
                "bind ^X\nmarrowtide:bind ^T ed-move-to-beg\nother:bind ^T ed-move-to-end\n"
                "edit off\nedit on\n")
    term, prompt = start(ws)
    with term:
        for round in range(2):
            term.send_line("ersion" + CTRL_U + "v" + CTRL_W + " a")
            term.expect(prompt)
            check_equal(remembered(term, prompt), "version a",
                        f"answer {round}: ^U and ^W do what ~/.editrc says")
        term.send_line("ersion" + "\x14" + "v")
        term.expect(prompt)
        check_equal(remembered(term, prompt), "version", "a line for this program applies")
        term.send_line("quit")
        check_equal(term.wait(), 0, "quit ends the session")
        check_equal(term.text().count("ed-sequence-lead-in"), 1, "the file is read once")
        check_equal(term.terminal_settings(), term.settings_at_start,
                    "'edit on' in the file leaves no mode behind after quit")

    # A pipe there is not read: the prompt comes at once and Ctrl-C ends the program.
    os.unlink(os.path.join(ws.home, ".editrc"))
    os.mkfifo(os.path.join(ws.home, ".editrc"))
    term, prompt = start(ws)
    with term:
        term.send(CTRL_C)
        check_equal(term.wait(), 0, "the first Ctrl-C ends the program")
        check(term.text().endswith("[exiting by signal 2]\n"), "as Ctrl-C does", term.tail(200))

    # An empty HOME names no file: not even ./.editrc.
    with open(ws.path(".editrc"), "w") as f:
        f.write("bind ^X\nbind ^U ed-move-to-beg\n")
    term = terminal.spawn([BINARY, "-O", "null"], env=dict(environment(ws), HOME=""),
                          cwd=ws.root)
    with term:
        term.expect(prompt)
        term.send_line("junk" + CTRL_U + "version")
        term.expect(BANNER + ENGINES_LINE + prompt)
        term.send_line("quit")
        check_equal(term.wait(), 0, "quit ends the session")
        check("ed-sequence-lead-in" not in term.text(), "no configuration is read",
              term.tail(400))


for test in [test_editing_keys_and_history, test_completion_at_the_prompt,
             test_completion_at_file_questions, test_typed_ahead_and_ctrl_d_at_a_question,
             test_ends_restore_the_terminal, test_stop_and_resume_under_a_shell,
             test_resize_redraws_at_the_new_width, test_user_configuration,
             test_pipe_takes_the_keys_as_bytes]:
    with Workspace() as ws:
        test(ws)
finish()
