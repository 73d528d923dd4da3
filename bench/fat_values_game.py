#!/usr/bin/env python3
"""Writes a small game whose variables hold large values, for the search of
every state: "start" doubles a text to 64 KiB and sets VARS variables to it
(each with a prefix of its own), so that every state holds VARS x 64 KiB of
values while the file stays a few KB. "paint K" and "wash K" change one of the
first PAINTS variables to another large value and back, and "tick" counts
from 0 to 9: 2^PAINTS x 10 states, each line changing at most one value.

    bench/fat_values_game.py GAME [--vars N] [--paints K] [--doublings D]
"""
import argparse
import json

parser = argparse.ArgumentParser()
parser.add_argument("game")
parser.add_argument("--vars", type=int, default=400)
parser.add_argument("--paints", type=int, default=12)
parser.add_argument("--doublings", type=int, default=12, help="16 bytes doubled D times")
args = parser.parse_args()

start = ["s:b=0123456789abcdef"] + ["s:b=%b%%b%"] * args.doublings
start += ["s:v%d=%d%%b%%" % (i, i) for i in range(args.vars)] + ["s:c=0", "A wide hall."]
game = {
    "tick": {"*status*": [{"*if*": "c=%d" % n, "tick": "s:c=%d" % ((n + 1) % 10)}
                          for n in range(10)]},
    "paint": {str(k): "s:v%d=painted%%b%%" % k for k in range(args.paints)},
    "wash": {str(k): "s:v%d=%d%%b%%" % (k, k) for k in range(args.paints)},
    "quit": "e:Bye.",
}
with open(args.game, "w") as out:
    json.dump({"synonyms": [], "start": start, "game": game}, out, indent=1)
    out.write("\n")
