"""The JSON Schema of game files, docs/thicket-game.schema.json, accepts every
game in examples/ and docs/examples/ and refuses a table of broken games.
Game files may hold // and /* */ comments, which the reader allows; they are
taken out before validating, as editors do for JSON with comments.
Run with Debian's python3 and python3-jsonschema (tools/deps.sh installs
them); exits 77 (skipped) without jsonschema.
Usage: python3 schema_test.py SOURCE_DIR
"""
import glob
import json
import os
import sys

try:
    import jsonschema
except ImportError:
    print("python3-jsonschema is not installed")
    sys.exit(77)


def without_comments(text):
    """text with its comments replaced by blanks, strings kept as they are."""
    out = []
    i = 0
    in_string = False
    while i < len(text):
        c = text[i]
        if in_string:
            out.append(c)
            if c == "\\" and i + 1 < len(text):
                out.append(text[i + 1])
                i += 1
            elif c == '"':
                in_string = False
        elif c == '"':
            in_string = True
            out.append(c)
        elif text.startswith("//", i):
            end = text.find("\n", i)
            end = len(text) if end < 0 else end
            out.append(" " * (end - i))
            i = end
            continue
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = len(text) if end < 0 else end + 2
            out.append("".join(ch if ch == "\n" else " " for ch in text[i:end]))
            i = end
            continue
        else:
            out.append(c)
        i += 1
    return "".join(out)


def errors_of(validator, text):
    game = json.loads(without_comments(text))
    return [error.message for error in validator.iter_errors(game)]


def main():
    source = sys.argv[1]
    with open(os.path.join(source, "docs", "thicket-game.schema.json")) as f:
        schema = json.load(f)
    jsonschema.Draft7Validator.check_schema(schema)
    validator = jsonschema.Draft7Validator(schema)
    failed = False

    games = sorted(glob.glob(os.path.join(source, "examples", "*.json")) +
                   glob.glob(os.path.join(source, "docs", "examples", "*.json")))
    if not games:
        print("no games found")
        return 1
    # The guide's game of pitfalls shows mistakes on purpose.
    on_purpose = {os.path.join(source, "docs", "examples", "pitfalls.json")}
    for path in games:
        with open(path, encoding="utf-8") as f:
            errors = errors_of(validator, f.read())
        if path in on_purpose and not errors:
            print("%s shows mistakes on purpose, but validates" % path)
            failed = True
        elif path not in on_purpose and errors:
            print("%s does not validate: %s" % (path, errors[:3]))
            failed = True

    # What each broken game gets wrong; each must fail.
    broken = [
        ("a top-level array", '[{"synonyms": []}]'),
        ("no synonyms", '{"game": {"look": "A room."}}'),
        ("synonyms that are no array", '{"synonyms": {}, "game": {}}'),
        ("a synonym without subs", '{"synonyms": [{"word": "look"}]}'),
        ("a substitute of two words",
         '{"synonyms": [{"word": "take", "subs": ["pick up"]}], "game": {"take": "Taken."}}'),
        ("a misspelt start", '{"synonyms": [], "starts": "Hello."}'),
        ("a misspelt *status*",
         '{"synonyms": [], "game": {"*stauts*": {"*if*": "a=1", "x": "y"}}}'),
        ("*if* outside an overlay", '{"synonyms": [], "game": {"x": {"*if*": "a=1"}}}'),
        ("an overlay without *if*", '{"synonyms": [], "game": {"*status*": {"x": "y"}}}'),
        ("a condition without =",
         '{"synonyms": [], "game": {"*status*": {"*if*": "lit", "x": "y"}}}'),
        ("an overlay that is a text", '{"synonyms": [], "game": {"*status*": ["a=1"]}}'),
        ("an object inside an action", '{"synonyms": [], "start": ["Hi.", {"x": 1}]}'),
    ]
    for what, text in broken:
        if not errors_of(validator, text):
            print("the broken game with %s validates" % what)
            failed = True
    # Comments and letter case as thicket reads them.
    fine = '{\n  // a comment\n  "Synonyms": [], /* another */ "START": "Hi.", "Game": {"*status*": []}\n}'
    if errors_of(validator, fine):
        print("a game with comments and capitals does not validate: %s" %
              errors_of(validator, fine))
        failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
