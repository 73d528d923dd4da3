#!/usr/bin/env python3
"""Exploration on one job and on two, side by side.

    bench/explore_jobs.py THICKET_TEST [RUNS]

Runs `--explore-all` of bench/explore_rooms.json and `--explore 50000` of
examples/lighthouse.json RUNS times (5 by default) with --jobs 1 and
--jobs 2, the order alternating from run to run, and prints for each the
median wall and processor (user + system) times, the median of the ratios
of the wall times of each run (two jobs / one), and states or lines a
second. Every report and every walkthrough written must be the same byte
for byte, whatever the jobs; the script stops if one differs.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CASES = [
    ("--explore-all of explore_rooms.json", "states",
     ["--explore-all", os.path.join(ROOT, "bench/explore_rooms.json")]),
    ("--explore 50000 of lighthouse.json", "lines",
     ["--explore", "50000", os.path.join(ROOT, "examples/lighthouse.json")]),
]


def run(binary, args, jobs, out):
    """Runs one exploration; returns wall seconds, processor seconds, the
    report with the folder's name taken out, and the files written."""
    for name in os.listdir(out):
        os.remove(os.path.join(out, name))
    start = time.perf_counter()
    with open(os.devnull, "rb") as stdin:
        process = subprocess.Popen([binary, "--jobs", str(jobs), "--out", out] + args,
                                   stdin=stdin, stdout=subprocess.PIPE)
        report = process.stdout.read()
        _, status, usage = os.wait4(process.pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) not in (0, 1):
        sys.exit("exploration failed: %s" % args)
    files = {}
    for name in sorted(os.listdir(out)):
        with open(os.path.join(out, name), "rb") as file:
            files[name] = file.read()
    return wall, usage.ru_utime + usage.ru_stime, report.replace(out.encode(), b"OUT"), files


def count(report, what):
    """The states or the lines typed that the report's first line counts."""
    first = report.split(b"\n", 1)[0].decode()
    if what == "states":
        return int(first.split(": ")[1].split(" ")[0])
    return int(first.rsplit(": ", 1)[1].split(" ")[0])


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    binary = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    print("machine: %d cores; load average before: %s" %
          (os.cpu_count(), " ".join("%.2f" % x for x in os.getloadavg())))
    with tempfile.TemporaryDirectory() as scratch:
        out = os.path.join(scratch, "out")
        os.mkdir(out)
        for title, what, args in CASES:
            walls = {1: [], 2: []}
            cpus = {1: [], 2: []}
            ratios = []
            first = None
            for i in range(runs):
                order = (1, 2) if i % 2 == 0 else (2, 1)
                this = {}
                for jobs in order:
                    wall, cpu, report, files = run(binary, args, jobs, out)
                    if first is None:
                        first = (report, files)
                    elif (report, files) != first:
                        sys.exit("%s: the report or a walkthrough differs with --jobs %d"
                                 % (title, jobs))
                    walls[jobs].append(wall)
                    cpus[jobs].append(cpu)
                    this[jobs] = wall
                ratios.append(this[2] / this[1])
            found = count(first[0], what)
            print("%s: %d %s, reports and %d walkthroughs the same" %
                  (title, found, what, len(first[1])))
            for jobs in (1, 2):
                wall = statistics.median(walls[jobs])
                cpu = statistics.median(cpus[jobs])
                print("  --jobs %d: wall %.2f s (%.0f %s/s), processor %.2f s (%.0f %s/s)" %
                      (jobs, wall, found / wall, what, cpu, found / cpu, what))
            print("  wall, two jobs / one: median %.2f (runs: %s)" %
                  (statistics.median(ratios), ", ".join("%.2f" % r for r in ratios)))
    print("load average after: %s" % " ".join("%.2f" % x for x in os.getloadavg()))


if __name__ == "__main__":
    main()
