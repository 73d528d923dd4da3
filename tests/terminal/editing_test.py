#!/usr/bin/python3
"""Plays thicket in a pseudo-terminal with line editing: types a command,
recalls it with Up, moves left and inserts a letter, completes a half word
with Tab, answers a question and a pause, and ends with Ctrl-D. Then, under
each locale a player may have, types words beyond ASCII and checks that the
game receives and keeps exactly the bytes typed.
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

# Echoes what follows the matched words, so the bytes the game received show.
FOREIGN_GAME = {
    "synonyms": [],
    "start": "Hello.",
    "game": {
        "": "[%remainder%]",
        "crème": "The cream is thick.",
        "name": ["What is your name?", "s:name", "Hi %name%."],
        "who": "You are %name%.",
    },
    "end": "Bye.",
}

# The locale settings of players: none at all, C, a UTF-8 one, and one that
# is not installed.
LOCALES = [
    {},
    {"LC_ALL": "C"},
    {"LANG": "C.UTF-8"},
    {"LC_ALL": "C.UTF-8"},
    {"LANG": "C.UTF-8", "LC_CTYPE": "C"},
    {"LC_ALL": "xx_YY.UTF-8"},
]

UP = b"\x1b[A"
LEFT = b"\x1b[D"


def type_keys(master, keys):
    """Types keys once the line editor reads them: it shows its prompt before
    it puts the terminal in raw mode, and a Ctrl-D typed in between would be
    taken by the terminal's own line editing."""
    while termios.tcgetattr(master)[3] & termios.ICANON:
        time.sleep(0.01)
    os.write(master, keys)


def play(master, steps):
    """Types each step's keys and reads until its answer and the next prompt."""
    for keys, answer in steps:
        type_keys(master, keys)
        seen = read_until(master, answer)
        if answer != "Press Enter.":
            read_until(master, "-> ", seen[seen.index(answer):])


def check_foreign_bytes(thicket, locale):
    """Types "café", recalls it, completes the half word "cr" into "crème"
    with Tab and answers "Zoë"; then resumes the game from its file."""
    with tempfile.TemporaryDirectory() as work:
        env = {k: v for k, v in os.environ.items() if k != "LANG" and not k.startswith("LC_")}
        env.update(locale, TERM="xterm", HOME=work)
        resume = os.path.join(work, "resume.txt")
        proc, master = start(thicket, FOREIGN_GAME, work, 80, env, ["--resume", resume])
        read_until(master, "-> ")
        play(master, [
            ("café\r".encode(), "[café ]"),
            (UP + b"\r", "[café ]"),                # recalled from history
            (b"cr\t\r", "The cream is thick."),
            (b"name\r", "What is your name?"),
            ("Zoë\r".encode(), "Hi Zoë."),
        ])
        type_keys(master, b"\x04")
        read_until(master, "Bye.")
        finish(proc, master)
        with open(resume, "rb") as f:
            kept = f.read()
        want = "café\ncafé\ncrème \nname\nZoë\n".encode()
        if kept != want:
            sys.exit("under %r the resume file holds %r, not %r" % (locale, kept, want))
        proc, master = start(thicket, FOREIGN_GAME, work, 80, env, ["--resume", resume])
        read_until(master, "-> ")
        play(master, [(b"who\r", "You are Zoë.")])
        type_keys(master, b"\x04")
        read_until(master, "Bye.")
        finish(proc, master)


def main():
    thicket = sys.argv[1]
    for locale in LOCALES:
        check_foreign_bytes(thicket, locale)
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
        play(master, steps)
        type_keys(master, b"\x04")                 # Ctrl-D ends the game
        read_until(master, "Bye.")
        finish(proc, master)
    print("ok")


if __name__ == "__main__":
    main()
