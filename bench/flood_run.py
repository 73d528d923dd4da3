#!/usr/bin/env python3
"""Times the games of bench/flood_gen.cpp with two builds, side by side.

    bench/flood_run.py BEFORE_BUILD AFTER_BUILD DATA_DIR [RUNS] [TIMEOUT]

Each measure runs RUNS times (default 3), before and after alternating, and
prints the median wall time of each side; a run that passes TIMEOUT seconds
(default 30) is stopped and counted as "> TIMEOUT". "load" is the game played
with standard input at its end; "line" the same with one typed line of 511
words "a" (load included: the load of the same game is the row above).
"""
import os
import statistics
import subprocess
import sys
import time


def timed(command, stdin_path, timeout):
    with open(stdin_path, 'rb') as stdin:
        start = time.perf_counter()
        try:
            subprocess.run(command, stdin=stdin, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=timeout)
        except subprocess.TimeoutExpired:
            return None
        return time.perf_counter() - start


def show(times, timeout):
    done = [t for t in times if t is not None]
    if len(done) < len(times):
        return '> %g s (%d of %d stopped)' % (timeout, len(times) - len(done), len(times))
    return '%.3f s' % statistics.median(done)


def main():
    before, after, data = sys.argv[1:4]
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 3
    timeout = float(sys.argv[5]) if len(sys.argv) > 5 else 30
    line = os.path.join(data, 'line511.txt')
    game = lambda name: os.path.join(data, name)
    measures = [
        ('load, 100,000 crafted keys', 'thicket', 'crafted.json', os.devnull),
        ('load, 100,000 random keys', 'thicket', 'random.json', os.devnull),
        ('load + 511-word line, crafted', 'thicket', 'crafted.json', line),
        ('load + 511-word line, random', 'thicket', 'random.json', line),
        ('load + line, default c:a..a, crafted', 'thicket', 'crafted-loop.json', line),
        ('load + line, default c:a..a, random', 'thicket', 'random-loop.json', line),
        ('load, 100,000 crafted substitutes', 'thicket', 'synonyms-crafted.json', os.devnull),
        ('load, 100,000 random substitutes', 'thicket', 'synonyms-random.json', os.devnull),
        ('thicket-check, crafted keys', 'thicket-check', 'crafted.json', os.devnull),
        ('thicket-check, random keys', 'thicket-check', 'random.json', os.devnull),
        ('thicket-check, crafted substitutes', 'thicket-check', 'synonyms-crafted.json', os.devnull),
    ]
    print('| Measure | before | after |')
    print('|---|---|---|')
    for label, program, name, stdin in measures:
        sides = {before: [], after: []}
        for run in range(runs):
            order = (before, after) if run % 2 == 0 else (after, before)
            for build in order:
                sides[build].append(timed([os.path.join(build, program), game(name)], stdin, timeout))
        print('| %s | %s | %s |' % (label, show(sides[before], timeout), show(sides[after], timeout)),
              flush=True)


if __name__ == '__main__':
    main()
