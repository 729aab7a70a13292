"""A small model of a terminal's screen, to judge what a program drew rather than the
bytes it wrote: enough of xterm's control sequences for a line editor (cursor moves,
erasing, inserting and deleting characters, automatic margins with the pending wrap of
xterm), fed with the raw bytes from the pseudo-terminal.

    screen = Screen(rows=24, cols=80)
    screen.feed(term.transcript)     # or several pieces in order
    screen.resize(24, 40)            # as xterm does: rows cut, nothing rewrapped
    screen.lines()                   # the rows, trailing blanks removed

Sequences it does not know (modes, keypad, colours) are skipped.
"""

import re

_CSI = re.compile(r"\x1b\[([?>=]?)([0-9;]*)([@-~])")
_OTHER_ESCAPE = re.compile(r"\x1b[=>78c]|\x1b[()][0-9A-Za-z]")


class Screen:
    def __init__(self, rows=24, cols=80):
        self.rows, self.cols = rows, cols
        self.grid = [[" "] * cols for _ in range(rows)]
        self.row = self.col = 0
        self.pending_wrap = False  # xterm's state after a character in the last column
        self.insert_mode = False

    def copy(self):
        other = Screen(self.rows, self.cols)
        other.grid = [list(line) for line in self.grid]
        other.row, other.col = self.row, self.col
        other.pending_wrap, other.insert_mode = self.pending_wrap, self.insert_mode
        return other

    def resize(self, rows, cols):
        """Changes the size as xterm does: each row cut or padded, the cursor kept in."""
        self.grid = [(line + [" "] * cols)[:cols] for line in self.grid[:rows]]
        self.grid += [[" "] * cols for _ in range(rows - len(self.grid))]
        self.rows, self.cols = rows, cols
        self.row, self.col = min(self.row, rows - 1), min(self.col, cols - 1)
        self.pending_wrap = False

    def lines(self):
        return ["".join(line).rstrip() for line in self.grid]

    def _scroll(self):
        self.grid.pop(0)
        self.grid.append([" "] * self.cols)

    def _line_feed(self):
        if self.row == self.rows - 1:
            self._scroll()
        else:
            self.row += 1

    def _put(self, char):
        if self.pending_wrap:
            self.col = 0
            self._line_feed()
            self.pending_wrap = False
        line = self.grid[self.row]
        if self.insert_mode:
            line.insert(self.col, char)
            line.pop()
        else:
            line[self.col] = char
        if self.col == self.cols - 1:
            self.pending_wrap = True
        else:
            self.col += 1

    def _csi(self, private, params, final):
        numbers = [int(p) if p else 0 for p in params.split(";")] if params else []
        n = max(numbers[0] if numbers else 1, 1)
        line = self.grid[self.row]
        if private:
            return  # ?1h, ?2004h...: modes that do not move anything
        if final != "m":
            self.pending_wrap = False
        if final == "A":
            self.row = max(self.row - n, 0)
        elif final == "B":
            self.row = min(self.row + n, self.rows - 1)
        elif final == "C":
            self.col = min(self.col + n, self.cols - 1)
        elif final == "D":
            self.col = max(self.col - n, 0)
        elif final == "G":
            self.col = min(n - 1, self.cols - 1)
        elif final in "Hf":
            row = numbers[0] if numbers else 1
            col = numbers[1] if len(numbers) > 1 else 1
            self.row = min(max(row, 1), self.rows) - 1
            self.col = min(max(col, 1), self.cols) - 1
        elif final == "K":
            mode = numbers[0] if numbers else 0
            start, end = {0: (self.col, self.cols), 1: (0, self.col + 1)}.get(mode,
                                                                           (0, self.cols))
            line[start:end] = [" "] * (end - start)
        elif final == "J":
            mode = numbers[0] if numbers else 0
            if mode == 0:
                line[self.col:] = [" "] * (self.cols - self.col)
                for r in range(self.row + 1, self.rows):
                    self.grid[r] = [" "] * self.cols
            elif mode == 2:
                self.grid = [[" "] * self.cols for _ in range(self.rows)]
        elif final == "P":
            del line[self.col:self.col + n]
            line += [" "] * (self.cols - len(line))
        elif final == "@":
            line[self.col:self.col] = [" "] * n
            del line[self.cols:]
        elif final == "h" and numbers == [4]:
            self.insert_mode = True
        elif final == "l" and numbers == [4]:
            self.insert_mode = False

    def feed(self, text):
        """Applies text (a str, one character per byte as the pty harness decodes it)."""
        i = 0
        while i < len(text):
            char = text[i]
            if char == "\x1b":
                match = _CSI.match(text, i)
                if match:
                    self._csi(*match.groups())
                    i = match.end()
                    continue
                other = _OTHER_ESCAPE.match(text, i)
                i = other.end() if other else i + 1
                continue
            if char == "\r":
                self.col = 0
                self.pending_wrap = False
            elif char == "\n":
                self._line_feed()
                self.pending_wrap = False
            elif char == "\b":
                self.col = max(self.col - 1, 0)
                self.pending_wrap = False
            elif char == "\t":
                self.col = min((self.col // 8 + 1) * 8, self.cols - 1)
            elif char >= " " and char != "\x7f":
                self._put(char)
            i += 1
