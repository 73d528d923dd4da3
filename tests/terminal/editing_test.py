#!/usr/bin/python3
"""Plays thicket in a pseudo-terminal with line editing: types a command,
recalls it with Up, moves left and inserts a letter, completes a half word
with Tab, answers a question and a pause, and ends with Ctrl-D.
Usage: editing_test.py THICKET"""
import os
import sys
import tempfile
import termios
import time

from pty_game import finish, read_until, start

GAME = {
    "synonyms": [],
    "start": "Hello.",
    "game": {
        "look": "You see a lantern.",
        "lantern": "The lantern glows.",
        "name": ["What is your name?", "s:name", "Hi %name%."],
        "wait": ["p:Press Enter.", "You waited."],
    },
    "end": "Bye.",
}

UP = b"\x1b[A"
LEFT = b"\x1b[D"


def type_keys(master, keys):
    """Types keys once the line editor reads them: it shows its prompt before
    it puts the terminal in raw mode, and a Ctrl-D typed in between would be
    taken by the terminal's own line editing."""
    while termios.tcgetattr(master)[3] & termios.ICANON:
        time.sleep(0.01)
    os.write(master, keys)


def main():
    thicket = sys.argv[1]
    with tempfile.TemporaryDirectory() as work:
        env = dict(os.environ, TERM="xterm", HOME=work)
        proc, master = start(thicket, GAME, work, 80, env)
        read_until(master, "-> ")
        steps = [
            (b"look\r", "You see a lantern."),       # a command
            (UP + b"\r", "You see a lantern."),      # the same again from history
            (b"lok" + LEFT + b"o\r", "You see a lantern."),  # an inserted letter
            (b"lan\t\r", "The lantern glows."),      # a half word completed
            (b"name\r", "What is your name?"),
            (b"Ann\r", "Hi Ann."),                   # an s: question
            (b"wait\r", "Press Enter."),
            (b"\r", "You waited."),                  # a p: pause
        ]
        for keys, answer in steps:
            type_keys(master, keys)
            seen = read_until(master, answer)
            if answer != "Press Enter.":
                read_until(master, "-> ", seen[seen.index(answer):])
        type_keys(master, b"\x04")                 # Ctrl-D ends the game
        read_until(master, "Bye.")
        finish(proc, master)
    print("ok")


if __name__ == "__main__":
    main()
