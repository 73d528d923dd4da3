#!/usr/bin/env python3
"""Each folder of src/ includes only the headers of the folders below it.

The core library's folders stand in this order, lowest first: vars, game,
console, match, actions; each may include its own headers and those of the
folders before it. The programs' folders stand on the whole core: the
checker alone, thicket-test and the language server on the checker too.
The tests' own support (tests/support, included as "support/...") stands
apart: tests (files named *_test.cpp) may include it, and it includes no
folder of src/.
Usage: layers_test.py SOURCE_DIR
"""
import os
import re
import sys

CORE = ["vars", "game", "console", "match", "actions"]
ALLOWED = {folder: set(CORE[: i + 1]) for i, folder in enumerate(CORE)}
ALLOWED["driver"] = set(CORE) | {"driver"}
ALLOWED["check"] = set(CORE) | {"check"}
ALLOWED["testrun"] = set(CORE) | {"check", "testrun"}
ALLOWED["lsp"] = set(CORE) | {"check", "lsp"}
ALLOWED["web"] = set(CORE) | {"web"}

INCLUDE = re.compile(r'\s*#\s*include\s+"([^/"]+)/')


def check_folder(root, folder, allowed, wrong):
    """Appends to wrong each include in root/folder outside allowed (a test
    file may also include the tests' support)."""
    for name in sorted(os.listdir(os.path.join(root, folder))):
        if not name.endswith((".h", ".cpp")):
            continue
        allowed_here = allowed | {"support"} if name.endswith("_test.cpp") else allowed
        path = os.path.join(root, folder, name)
        with open(path, encoding="utf-8") as source:
            for number, line in enumerate(source, 1):
                match = INCLUDE.match(line)
                if match and match.group(1) not in allowed_here:
                    shown = os.path.relpath(path, sys.argv[1])
                    wrong.append(f"{shown}:{number}: includes {match.group(1)}/")


def main():
    src = os.path.join(sys.argv[1], "src")
    folders = sorted(name for name in os.listdir(src) if os.path.isdir(os.path.join(src, name)))
    wrong = []
    for folder in folders:
        if folder not in ALLOWED:
            wrong.append(f"src/{folder}: a folder with no place in the layers")
            continue
        check_folder(src, folder, ALLOWED[folder], wrong)
    check_folder(os.path.join(sys.argv[1], "tests"), "support", {"support"}, wrong)
    for line in wrong:
        print(line)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
