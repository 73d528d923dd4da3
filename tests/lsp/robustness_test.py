#!/usr/bin/env python3
"""Bad input for thicket-lsp, run against the real binary with a timeout.

Each case gives the bytes a client sends, the exit status, and the answers
the server must write in order: (id, error code) for an error, (id, None)
for a result. Every case must end within its time: no crash, no hang.

Usage: robustness_test.py THICKET_LSP
"""

import json
import subprocess
import sys

TIMEOUT_SECONDS = 60


def frame(body):
    if isinstance(body, (dict, list)):
        body = json.dumps(body)
    if isinstance(body, str):
        body = body.encode()
    return b"Content-Length: %d\r\n\r\n" % len(body) + body


def request(id, method, params=None):
    return frame({"jsonrpc": "2.0", "id": id, "method": method, "params": params or {}})


def notification(method, params=None):
    return frame({"jsonrpc": "2.0", "method": method, "params": params or {}})


INITIALIZE = request(1, "initialize")
SHUTDOWN = request(90, "shutdown") + notification("exit")
OPEN = notification("textDocument/didOpen", {"textDocument": {
    "uri": "file:///g.json", "languageId": "json", "version": 1, "text": '{"synonyms": []}'}})
HUGE = 100 * 1000 * 1000  # bytes: past the longest message read

CASES = [
    ("shutdown then exit", INITIALIZE + SHUTDOWN, 0, [(1, None), (90, None)]),
    ("exit without shutdown", INITIALIZE + notification("exit"), 1, [(1, None)]),
    ("end of input without exit", INITIALIZE, 1, [(1, None)]),
    ("request before initialize",
     request(2, "textDocument/hover") + INITIALIZE + SHUTDOWN, 0,
     [(2, -32002), (1, None), (90, None)]),
    ("unknown method and notification",
     INITIALIZE + request(2, "thicket/unknown") + notification("thicket/unknown") + SHUTDOWN,
     0, [(1, None), (2, -32601), (90, None)]),
    ("invalid JSON", INITIALIZE + frame("{\"id\": 2,") + SHUTDOWN, 0,
     [(1, None), (None, -32700), (90, None)]),
    ("empty body", INITIALIZE + frame("") + SHUTDOWN, 0, [(1, None), (None, -32700), (90, None)]),
    ("deep nesting", INITIALIZE + frame("[" * 100000 + "]" * 100000) + SHUTDOWN, 0,
     [(1, None), (None, -32700), (90, None)]),
    ("parameters of the wrong kinds",
     INITIALIZE + OPEN + request(2, "textDocument/hover", {"textDocument": {"uri": "file:///g.json"},
                                                           "position": {"line": "x"}})
     + notification("textDocument/didChange", {"textDocument": {"uri": "file:///g.json"},
                                               "contentChanges": [{"range": {"start": {"line": 99999},
                                                                             "end": 5}, "text": 7}]})
     + request(3, "textDocument/definition", {"textDocument": {"uri": "file:///g.json"},
                                              "position": {"line": 99999, "character": 99999}})
     + SHUTDOWN, 0, [(1, None), (2, -32602), (3, None), (90, None)]),
    ("header without a colon", INITIALIZE + b"Content-Length 5\r\n\r\nnull" + SHUTDOWN, 1,
     [(1, None), (None, -32700)]),
    ("no Content-Length", INITIALIZE + b"Content-Type: x\r\n\r\n{}" + SHUTDOWN, 1,
     [(1, None), (None, -32700)]),
    ("Content-Length not a number", INITIALIZE + b"Content-Length: 2x\r\n\r\n{}" + SHUTDOWN, 1,
     [(1, None), (None, -32700)]),
    ("endless header line", INITIALIZE + b"X" * 100000, 1, [(1, None), (None, -32700)]),
    ("body cut short", INITIALIZE + b"Content-Length: 100\r\n\r\n{}", 1, [(1, None)]),
    ("a message of 100 MB announced, then the input ends",
     INITIALIZE + b"Content-Length: %d\r\n\r\n{" % HUGE, 1, [(1, None)]),
    ("a message of 100 MB, skipped",
     INITIALIZE + b"Content-Length: %d\r\n\r\n" % HUGE + b" " * HUGE + SHUTDOWN, 0,
     [(1, None), (None, -32600), (90, None)]),
]


def answers(output):
    found = []
    while output:
        header, _, rest = output.partition(b"\r\n\r\n")
        length = int(header.split(b":")[1])
        message = json.loads(rest[:length])
        output = rest[length:]
        if "method" in message:
            continue  # a notification, such as diagnostics
        found.append((message.get("id"), message["error"]["code"] if "error" in message else None))
    return found


def main():
    binary = sys.argv[1]
    failures = 0
    for name, data, status, expected in CASES:
        try:
            run = subprocess.run([binary], input=data, capture_output=True, timeout=TIMEOUT_SECONDS)
        except subprocess.TimeoutExpired:
            print(f"FAIL {name}: no end within {TIMEOUT_SECONDS} s")
            failures += 1
            continue
        got = answers(run.stdout)
        if run.returncode != status or got != expected:
            print(f"FAIL {name}: status {run.returncode} (expected {status}), answers {got} "
                  f"(expected {expected}), stderr {run.stderr[:200]!r}")
            failures += 1
        else:
            print(f"ok   {name}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
