#!/usr/bin/python3
"""Plays thicket in a pseudo-terminal of 50 columns, then of 40 after a
resize, and checks that no line is longer than the terminal and that no word
that fits on a line is broken. Usage: narrow_test.py THICKET"""
import fcntl
import json
import os
import re
import struct
import subprocess
import sys
import tempfile
import termios

WORDS = ("everyone in the lighthouse keeps a lantern lit through the "
         "longest night of the winter gale while a supercalifragilistic "
         "expialidocious sailor sings").split()
TEXT = " ".join(WORDS[i % len(WORDS)] for i in range(120))
LONG_WORD = "x" * 70  # longer than a line: it must be cut
GAME = {"synonyms": [], "start": TEXT,
        "game": {"look": TEXT + " " + LONG_WORD + " end", "quit": "e:"}, "end": "Bye."}


def set_columns(fd, columns):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))


def read_until(master, want, seen):
    """Reads the terminal until its output holds want; fails at its end."""
    while want not in seen:
        try:
            chunk = os.read(master, 4096).decode()
        except OSError:
            chunk = ""
        if not chunk:
            sys.exit("thicket ended before printing %r; it printed %r" % (want, seen))
        seen += chunk
    return seen


def after_answer(master, seen):
    """Reads on from the answer's last word "end" through the next prompt."""
    at = seen.rindex("end")
    return seen[:at] + read_until(master, "-> ", seen[at:])


def check_lines(output, columns):
    """Fails when a line is longer than columns or a fitting word is broken."""
    known = set(WORDS) | {LONG_WORD, "end", "look", "Bye.", "->"}
    for line in output.replace("\r\n", "\n").split("\n"):
        if len(line) > columns:
            sys.exit("a line of %d columns at %d: %r" % (len(line), columns, line))
        for word in line.split():
            if word not in known and not re.fullmatch("x+", word):
                sys.exit("a broken word at %d columns: %r in %r" % (columns, word, line))


def main():
    thicket = sys.argv[1]
    with tempfile.TemporaryDirectory() as work:
        game = os.path.join(work, "game.json")
        with open(game, "w") as f:
            json.dump(GAME, f)
        master, slave = os.openpty()
        set_columns(slave, 50)
        proc = subprocess.Popen([thicket, game], stdin=slave, stdout=slave, stderr=slave,
                                start_new_session=True)
        os.close(slave)
        seen = read_until(master, "-> ", "")
        os.write(master, b"look\n")
        seen = read_until(master, "end", seen)
        # The prompt after the answer: keys typed before it could be lost
        # while the terminal changes modes.
        seen = after_answer(master, seen)
        check_lines(seen, 50)
        if "everyone in the" not in seen:
            sys.exit("the text is missing: %r" % seen)

        set_columns(master, 40)
        os.write(master, b"look\n")
        seen = read_until(master, "end", "")
        seen = after_answer(master, seen)
        check_lines(seen, 40)
        os.write(master, b"quit\n")
        seen = read_until(master, "Bye.", "")
        proc.wait()
        os.close(master)
        if proc.returncode != 0:
            sys.exit("thicket ended with status %d" % proc.returncode)
    print("ok")


if __name__ == "__main__":
    main()
