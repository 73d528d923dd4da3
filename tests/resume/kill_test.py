#!/usr/bin/python3
"""Kills thicket (SIGKILL) in the middle of a resumable game, starts it again
with the same file, and checks that the game goes on with every variable as it
was. Usage: kill_test.py THICKET"""
import os
import signal
import subprocess
import sys
import tempfile

GAME = """{
  "synonyms": [],
  "start": "Hello.",
  "game": {
    "say": ["s:said=%remainder%", "You say %remainder%."],
    "last": "Last said: %said%. Name: %name%. Door: %door%.",
    "name": ["What is your name?", "s:name", "Hi %name%."],
    "open": ["s:door=open", "The door opens."]
  },
  "end": "Bye."
}"""


def read_until(proc, want, seen):
    """Reads the output of proc until it holds want; fails at its end."""
    while want not in seen:
        chunk = os.read(proc.stdout.fileno(), 4096).decode()
        if not chunk:
            sys.exit("thicket ended before printing %r; it printed %r" % (want, seen))
        seen += chunk
    return seen


def main():
    thicket = sys.argv[1]
    with tempfile.TemporaryDirectory() as work:
        game = os.path.join(work, "game.json")
        saved = os.path.join(work, "saved.txt")
        with open(game, "w") as f:
            f.write(GAME)

        proc = subprocess.Popen([thicket, "--resume", saved, game],
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        seen = read_until(proc, "-> ", "")
        for line, answer in [("say one", "You say one"), ("open", "The door opens."),
                             ("name", "What is your name?"), ("Ann", "Hi Ann.")]:
            proc.stdin.write((line + "\n").encode())
            proc.stdin.flush()
            seen = read_until(proc, answer, seen)
        os.kill(proc.pid, signal.SIGKILL)
        proc.wait()
        proc.stdin.close()
        proc.stdout.close()
        with open(saved) as f:
            kept = f.read()
        if kept != "say one\nopen\nname\nAnn\n":
            sys.exit("the file after the kill holds %r" % kept)

        resumed = subprocess.run([thicket, "--resume", saved, game], input=b"last\n",
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
        want = "\nHi Ann.\n\n-> \nLast said: one . Name: Ann. Door: open.\n\n-> \nBye.\n"
        if (resumed.returncode, resumed.stdout.decode(), resumed.stderr) != (0, want, b""):
            sys.exit("resumed: status %d, output %r, errors %r" %
                     (resumed.returncode, resumed.stdout.decode(), resumed.stderr))
        with open(saved) as f:
            kept = f.read()
        if kept != "say one\nopen\nname\nAnn\nlast\n":
            sys.exit("the file after resuming holds %r" % kept)

        # The file is a walkthrough: played from standard input, it gives the
        # same game.
        with open(saved, "rb") as f:
            played = subprocess.run([thicket, game], stdin=f, stdout=subprocess.PIPE, check=False)
        if "Last said: one . Name: Ann. Door: open." not in played.stdout.decode():
            sys.exit("the file played as a walkthrough gave %r" % played.stdout.decode())
    print("ok")


if __name__ == "__main__":
    main()
