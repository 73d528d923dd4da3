#!/usr/bin/python3
"""Plays thicket in a pseudo-terminal of 50 columns, then of 40 after a
resize, and checks that no line is longer than the terminal and that no word
that fits on a line is broken. Usage: narrow_test.py THICKET"""
import os
import re
import sys
import tempfile

from pty_game import finish, read_until, set_columns, start

WORDS = ("everyone in the lighthouse keeps a lantern lit through the "
         "longest night of the winter gale while a supercalifragilistic "
         "expialidocious sailor sings").split()
TEXT = " ".join(WORDS[i % len(WORDS)] for i in range(120))
LONG_WORD = "x" * 70  # longer than a line: it must be cut
GAME = {"synonyms": [], "start": TEXT,
        "game": {"look": TEXT + " " + LONG_WORD + " end", "quit": "e:"}, "end": "Bye."}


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
        proc, master = start(thicket, GAME, work, 50)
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
        read_until(master, "Bye.")
        finish(proc, master)
    print("ok")


if __name__ == "__main__":
    main()
