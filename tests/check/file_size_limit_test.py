#!/usr/bin/python3
"""Runs thicket-check with its output in a file that cannot grow past 1 KiB
(ulimit -f) and SIGXFSZ at its default: each run must end with the write
error and its reason on standard error and status 1, never by the signal.
Usage: file_size_limit_test.py THICKET_CHECK CASES_DIR"""
import os
import resource
import signal
import subprocess
import sys
import tempfile

LIMIT = 1024


def limit_size():
    signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
    resource.setrlimit(resource.RLIMIT_FSIZE, (LIMIT, LIMIT))


def main():
    checker, cases = sys.argv[1], sys.argv[2]
    # Each writes more than the limit.
    runs = [["--help"], [os.path.join(cases, "untypable-path", "game.json")]]
    failures = []
    with tempfile.TemporaryDirectory() as work:
        out_path = os.path.join(work, "out")
        for args in runs:
            with open(out_path, "wb") as out:
                proc = subprocess.run([checker] + args, stdin=subprocess.DEVNULL, stdout=out,
                                      stderr=subprocess.PIPE, preexec_fn=limit_size,
                                      timeout=60, check=False)
            got = (proc.returncode, proc.stderr.decode())
            want = (1, "thicket-check: write error: File too large\n")
            if got != want:
                failures.append("%s: got status and errors %r, want %r" % (args, got, want))
            if os.path.getsize(out_path) != LIMIT:
                failures.append("%s: wrote %d bytes, want %d" %
                                (args, os.path.getsize(out_path), LIMIT))
    if failures:
        sys.exit("\n".join(failures))
    print("ok")


if __name__ == "__main__":
    main()
