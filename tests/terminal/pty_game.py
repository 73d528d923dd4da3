"""Plays thicket in a pseudo-terminal, for the terminal tests: writes the
game, starts thicket on a terminal of a given width, reads what it shows."""
import fcntl
import json
import os
import struct
import subprocess
import sys
import termios


def set_columns(fd, columns):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))


def start(thicket, game, work, columns, env=None):
    """Writes game (a dict) into work and starts thicket on it in a terminal
    of the given width. Returns the process and the terminal's master side."""
    path = os.path.join(work, "game.json")
    with open(path, "w") as f:
        json.dump(game, f)
    master, slave = os.openpty()
    set_columns(slave, columns)
    proc = subprocess.Popen([thicket, path], stdin=slave, stdout=slave, stderr=slave,
                            start_new_session=True, env=env)
    os.close(slave)
    return proc, master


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


def finish(proc, master):
    """Waits for thicket to end and fails unless its status is 0."""
    proc.wait()
    os.close(master)
    if proc.returncode != 0:
        sys.exit("thicket ended with status %d" % proc.returncode)
