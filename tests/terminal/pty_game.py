"""Plays thicket in a pseudo-terminal, for the terminal tests: writes the
game, starts thicket on a terminal of a given width, reads what it shows."""
import codecs
import fcntl
import json
import os
import struct
import subprocess
import sys
import termios


def set_columns(fd, columns):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))


def start(thicket, game, work, columns, env=None, options=()):
    """Writes game (a dict) into work and starts thicket on it, with options
    before the game's path, in a terminal of the given width. Returns the
    process and the terminal's master side."""
    path = os.path.join(work, "game.json")
    with open(path, "w") as f:
        json.dump(game, f)
    master, slave = os.openpty()
    set_columns(slave, columns)
    proc = subprocess.Popen([thicket, *options, path], stdin=slave, stdout=slave, stderr=slave,
                            start_new_session=True, env=env)
    os.close(slave)
    return proc, master


def read_until(master, want, seen=""):
    """Reads the terminal until its output holds want; fails at its end.
    Bytes that are not UTF-8 stand as the surrogates U+DC80 to U+DCFF, so
    what was read is known byte for byte."""
    decoder = codecs.getincrementaldecoder("utf-8")(errors="surrogateescape")
    while want not in seen:
        try:
            chunk = os.read(master, 4096)
        except OSError:
            chunk = b""
        seen += decoder.decode(chunk, final=not chunk)
        if not chunk:
            sys.exit("thicket ended before printing %r; it printed %r" % (want, seen))
    return seen


def finish(proc, master):
    """Waits for thicket to end and fails unless its status is 0."""
    proc.wait()
    os.close(master)
    if proc.returncode != 0:
        sys.exit("thicket ended with status %d" % proc.returncode)
