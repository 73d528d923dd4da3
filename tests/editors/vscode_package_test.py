"""The Visual Studio Code extension in editors/vscode packages into a .vsix
with vsce, and the package holds what the extension needs: every file its
manifest names, the game file schema as docs/ has it, the project's licence
and the language client it loads, and none of the build's helpers.

Then the packaged extension is activated in Node.js by
vscode_activate_test.js, with the editor stood in for.

The folder is copied to WORK_DIR first, so that the source tree stays clean;
npm installs the pinned dependencies there (from npm's cache when it has
them).
Usage: python3 vscode_package_test.py SOURCE_DIR WORK_DIR NPM VSCE NODE
"""
import json
import os
import re
import shutil
import subprocess
import sys
import zipfile

failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message)


def run(command, cwd, env=None):
    result = subprocess.run(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if result.returncode != 0:
        print(result.stdout)
        sys.exit("%s exited with status %d" % (" ".join(command), result.returncode))
    return result.stdout


def main():
    source, work, npm, vsce, node = sys.argv[1:6]
    folder = os.path.join(source, "editors", "vscode")
    staged = os.path.join(work, "vscode")
    shutil.rmtree(staged, ignore_errors=True)
    shutil.copytree(folder, staged, ignore=shutil.ignore_patterns(
        "node_modules", "*.vsix", "thicket-game.schema.json"))

    with open(os.path.join(source, "LICENSE"), "rb") as f:
        licence = f.read()
    with open(os.path.join(folder, "LICENSE"), "rb") as f:
        if f.read() != licence:
            fail("editors/vscode/LICENSE differs from the project's LICENSE")

    run([npm, "ci", "--omit=dev", "--no-audit", "--no-fund", "--prefer-offline"], staged)
    env = dict(os.environ, THICKET_SOURCE_DIR=source)
    run([vsce, "package", "--allow-missing-repository", "--out", "thicket.vsix"], staged, env)

    with open(os.path.join(folder, "package.json")) as f:
        manifest = json.load(f)
    vsix = os.path.join(staged, "thicket.vsix")
    with zipfile.ZipFile(vsix) as z:
        names = set(z.namelist())
        packaged = json.loads(z.read("extension/package.json"))
        schema = z.read("extension/thicket-game.schema.json") \
            if "extension/thicket-game.schema.json" in names else None
        packaged_licence = z.read("extension/LICENSE.txt") \
            if "extension/LICENSE.txt" in names else None

    # The extension carries thicket's version.
    with open(os.path.join(source, "CMakeLists.txt")) as f:
        version = re.search(r"project\(thicket VERSION ([0-9.]+)", f.read()).group(1)
    if manifest["version"] != version:
        fail("editors/vscode/package.json has version %s, thicket %s"
             % (manifest["version"], version))
    if packaged["version"] != manifest["version"]:
        fail("the packaged version is %s" % packaged["version"])

    # Every file the manifest names is in the package.
    contributes = manifest["contributes"]
    named = [manifest["main"]]
    named += [language["configuration"] for language in contributes["languages"]]
    named += [grammar["path"] for grammar in contributes["grammars"]]
    named += [validation["url"] for validation in contributes["jsonValidation"]]
    for path in named:
        entry = "extension/" + os.path.normpath(path)
        if entry not in names:
            fail("%s is named by package.json but not packaged" % path)

    expected = [
        "extension.vsixmanifest",
        "extension/readme.md",
        "extension/node_modules/vscode-languageclient/package.json",
        "extension/node_modules/vscode-languageclient/node.js",
        "extension/node_modules/vscode-languageserver-protocol/package.json",
        "extension/node_modules/vscode-jsonrpc/package.json",
    ]
    for entry in expected:
        if entry not in names:
            fail("%s is not packaged" % entry)
    for entry in ["extension/copy-schema.js", "extension/.gitignore"]:
        if entry in names:
            fail("%s is packaged but only builds the package" % entry)

    with open(os.path.join(source, "docs", "thicket-game.schema.json"), "rb") as f:
        if schema != f.read():
            fail("the packaged schema is not docs/thicket-game.schema.json")
    if packaged_licence != licence:
        fail("the packaged LICENSE.txt is not the project's LICENSE")

    # The game files that the language claims get the schema.
    patterns = contributes["languages"][0]["filenamePatterns"]
    if contributes["jsonValidation"][0]["fileMatch"] != patterns:
        fail("the schema is associated with %s, the language with %s"
             % (contributes["jsonValidation"][0]["fileMatch"], patterns))

    unpacked = os.path.join(work, "vscode-unpacked")
    shutil.rmtree(unpacked, ignore_errors=True)
    with zipfile.ZipFile(vsix) as z:
        z.extractall(unpacked)
    print(run([node, os.path.join(source, "tests", "editors", "vscode_activate_test.js"),
               os.path.join(unpacked, "extension")], work), end="")

    print("%s: %d files" % (vsix, len(names)))
    if failures:
        sys.exit("%d failure(s)" % len(failures))


main()
