#!/usr/bin/python3
"""Runs thicket --resume FILE on what a folder case cannot hold: a FIFO, a
file that is also standard input or output, a file another process has
locked, closed standard descriptors, and a file that cannot grow. Each case
gives the exact output, errors and status, and what FILE holds afterwards.
Usage: files_test.py THICKET"""
import fcntl
import os
import resource
import signal
import subprocess
import sys
import tempfile

GAME = """{
  "synonyms": [],
  "start": "Hello.",
  "game": {
    "say": ["s:said=%remainder%", "You say %remainder%."],
    "name": ["What is your name?", "s:name", "Hi %name%."]
  },
  "end": "Bye."
}"""

SAVED = "say one\n"
REPLAYED = "\nYou say one .\n\n-> "


def close_fds(*fds):
    def closer():
        for fd in fds:
            os.close(fd)
    return closer


def limit_size(size, xfsz=signal.SIG_IGN):
    """Lets thicket write files of at most size bytes; a write past it fails
    (or, with SIGXFSZ at its default, would end a program that keeps it)."""
    def limiter():
        signal.signal(signal.SIGXFSZ, xfsz)
        resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))
    return limiter


def too_large(shown):
    return "thicket: Error writing resume file %s: File too large.\n" % shown


# name, how FILE is made, standard input ("FILE" for the file itself),
# standard output ("FILE" to append to it, or a path), what runs just before thicket,
# then the expected output, errors, status and FILE afterwards (None: not to
# be compared).
CASES = [
    ("a FIFO is refused without waiting for a writer", "fifo", b"say two\n", None, None,
     "", "thicket: Error reading resume file saved.txt: not a regular file.\n", 1, None),
    ("the file read as standard input is refused", "saved", "FILE", None, None,
     "", "thicket: Resume file saved.txt is also standard input; "
     "give it only after --resume.\n", 1, SAVED),
    ("the file taking standard output is refused", "saved", b"say two\n", "FILE", None,
     "", "thicket: Resume file saved.txt is also standard output; "
     "give it only after --resume.\n", 1, SAVED),
    ("a file another process has locked is refused", "locked", b"say two\n", None, None,
     "", "thicket: Resume file saved.txt is in use by another thicket.\n", 1, SAVED),
    ("closed output: a write error, and the file gets no text", "saved", b"say two\n", None,
     close_fds(1), "", "thicket: write error: Bad file descriptor\n", 1, SAVED),
    ("closed output and errors: the file gets neither", "saved", b"say two\n", None,
     close_fds(1, 2), "", "", 1, SAVED),
    ("output failing as the replay ends: no line is read for the prompt", "empty last",
     b"say two\n", "/dev/full", None, None,
     "thicket: write error: No space left on device\n", 1, SAVED + "\n"),
    ("closed input: the file is played, and nothing is added", "saved", None, None,
     close_fds(0), REPLAYED + "\nBye.\n", "", 0, SAVED),
    ("a line that cannot be added ends the game at once", "saved", b"name\nBob\nsay two\n", None,
     limit_size(len(SAVED)), REPLAYED, too_large("saved.txt"), 1, SAVED),
    ("a line added in part is taken back", "saved", b"name\nBob\n", None,
     limit_size(len(SAVED) + 2), REPLAYED, too_large("saved.txt"), 1, SAVED),
    ("the first line of a new file cannot be added", "none", b"name\n", None,
     limit_size(0), "Hello.\n\n-> ", too_large("saved.txt"), 1, ""),
    ("a line added in part is taken back, SIGXFSZ at its default", "saved", b"name\nBob\n",
     None, limit_size(len(SAVED) + 2, signal.SIG_DFL), REPLAYED, too_large("saved.txt"), 1,
     SAVED),
]


def run_case(thicket, work, case):
    (name, kind, stdin, stdout, before, want_out, want_err, want_status, want_file) = case
    saved = os.path.join(work, "saved.txt")
    if os.path.lexists(saved):
        os.unlink(saved)
    if kind == "fifo":
        os.mkfifo(saved)
    elif kind != "none":
        with open(saved, "w") as f:
            f.write(SAVED + "\n" if kind == "empty last" else SAVED)
    locker = None
    if kind == "locked":
        locker = open(saved, "rb")
        fcntl.flock(locker, fcntl.LOCK_EX | fcntl.LOCK_NB)
    files = []
    try:
        if stdin == "FILE":
            files.append(open(saved, "rb"))
            given = {"stdin": files[-1]}
        elif stdin is None:
            given = {"stdin": subprocess.DEVNULL}
        else:
            given = {"input": stdin}
        if stdout == "FILE":
            stdout = open(saved, "ab")
            files.append(stdout)
        elif stdout is not None:
            stdout = open(stdout, "wb")
            files.append(stdout)
        else:
            stdout = subprocess.PIPE
        # The timeout only stops a thicket that waits for ever.
        proc = subprocess.run([thicket, "--resume", "saved.txt", "game.json"], cwd=work,
                              stdout=stdout, stderr=subprocess.PIPE, preexec_fn=before,
                              timeout=60, check=False, **given)
    except subprocess.TimeoutExpired:
        return "%s: thicket waited for ever" % name
    finally:
        for f in files:
            f.close()
        if locker is not None:
            locker.close()
    got = (proc.stdout.decode() if proc.stdout is not None else None,
           proc.stderr.decode(), proc.returncode)
    want = (want_out if stdout == subprocess.PIPE else None, want_err, want_status)
    if got != want:
        return "%s: got output, errors, status %r, want %r" % (name, got, want)
    if want_file is not None:
        with open(saved) as f:
            kept = f.read()
        if kept != want_file:
            return "%s: the file holds %r, want %r" % (name, kept, want_file)
    return None


def main():
    thicket = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "game.json"), "w") as f:
            f.write(GAME)
        for case in CASES:
            failure = run_case(thicket, work, case)
            if failure is not None:
                failures.append(failure)
    if failures:
        sys.exit("\n".join(failures))
    print("ok")


if __name__ == "__main__":
    main()
