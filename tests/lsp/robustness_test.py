#!/usr/bin/env python3
"""Bad input for thicket-lsp, run against the real binary with a timeout.

Each case gives the bytes a client sends (or a list of pieces, sent with a
pause between them so that the server turns to its checks), the exit
status, and the answers the server must write in order: (id, error code)
for an error, (id, None) for a result. Every case must end within its
time: no crash, no hang.

Usage: robustness_test.py THICKET_LSP
"""

import json
import subprocess
import sys
import tempfile
import time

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
PAUSE_SECONDS = 0.5


def rename(id, new_name):
    """A rename to new_name, a JSON string as written, escapes kept."""
    return frame('{"jsonrpc": "2.0", "id": %d, "method": "textDocument/rename", "params": '
                 '{"textDocument": {"uri": "file:///g.json"}, '
                 '"position": {"line": 0, "character": 0}, "newName": %s}}' % (id, new_name))


def rooms(count):
    """A game whose check takes a while: count rooms in a row."""
    overlays = [{"*if*": "room=r%d" % i, "north": ["s:room=r%d" % (i + 1), "c:look"],
                 "look": "Room %d." % i} for i in range(1, count + 1)]
    game = {"synonyms": [], "game": {"*status*": overlays}, "start": "s:room=r1"}
    return notification("textDocument/didOpen", {"textDocument": {
        "uri": "file:///g.json", "languageId": "json", "version": 1, "text": json.dumps(game)}})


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
    ("a lone surrogate in a request", INITIALIZE + OPEN + rename(2, r'"\ud800"') + SHUTDOWN, 0,
     [(1, None), (2, -32602), (90, None)]),
    ("a high surrogate before no low one",
     INITIALIZE + OPEN + rename(2, r'"\ud800\u0041"') + rename(3, r'"a\udc00"') + SHUTDOWN, 0,
     [(1, None), (2, -32602), (3, -32602), (90, None)]),
    ("shutdown and exit while a check runs", [INITIALIZE + rooms(3000), SHUTDOWN], 0,
     [(1, None), (90, None)]),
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


def talk(binary, pieces):
    if len(pieces) == 1:
        return subprocess.run([binary], input=pieces[0], capture_output=True,
                              timeout=TIMEOUT_SECONDS)
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        process = subprocess.Popen([binary], stdin=subprocess.PIPE, stdout=out, stderr=err)
        try:
            for i, piece in enumerate(pieces):
                if i > 0:
                    time.sleep(PAUSE_SECONDS)
                process.stdin.write(piece)
                process.stdin.flush()
            process.stdin.close()
            process.wait(timeout=TIMEOUT_SECONDS)
        except (subprocess.TimeoutExpired, BrokenPipeError):
            process.kill()
            process.wait()
            raise subprocess.TimeoutExpired(binary, TIMEOUT_SECONDS)
        out.seek(0)
        err.seek(0)
        return subprocess.CompletedProcess(binary, process.returncode, out.read(), err.read())


def main():
    binary = sys.argv[1]
    failures = 0
    for name, data, status, expected in CASES:
        try:
            run = talk(binary, data if isinstance(data, list) else [data])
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
