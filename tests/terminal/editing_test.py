#!/usr/bin/python3
"""Plays thicket in a pseudo-terminal with line editing: types a command,
recalls it with Up, moves left and inserts a letter, completes a half word
with Tab, answers a question and a pause, and ends with Ctrl-D.
Usage: editing_test.py THICKET"""
import fcntl
import json
import os
import struct
import subprocess
import sys
import tempfile
import termios
import time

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


def read_until(master, want, seen=""):
    """Reads the terminal until its output holds want; fails at its end."""
    while want not in seen:
        try:
            chunk = os.read(master, 4096).decode(errors="replace")
        except OSError:
            chunk = ""
        if not chunk:
            sys.exit("thicket ended before printing %r; it printed %r" % (want, seen))
        seen += chunk
    return seen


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
        game = os.path.join(work, "game.json")
        with open(game, "w") as f:
            json.dump(GAME, f)
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
        env = dict(os.environ, TERM="xterm", HOME=work)
        proc = subprocess.Popen([thicket, game], stdin=slave, stdout=slave, stderr=slave,
                                start_new_session=True, env=env)
        os.close(slave)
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
        proc.wait()
        os.close(master)
        if proc.returncode != 0:
            sys.exit("thicket ended with status %d" % proc.returncode)
    print("ok")


if __name__ == "__main__":
    main()
