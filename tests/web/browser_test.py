#!/usr/bin/python3
"""Plays games in the web player in headless Chromium and compares what the
page shows with what thicket prints.

Usage: browser_test.py WEB_DIR THICKET GAME...

WEB_DIR is the web build (thicket-publish and player/); THICKET the native
binary, which gives the expected text. Each GAME with a .walkthrough beside it
is published to one HTML file, opened from file:// and played by typing each
line; the page's text must equal thicket's output with each line read shown
after its prompt. A game without a walkthrough is expected to fail to load,
showing thicket's message. Prints 'N passed, N failed'.
"""
import os
import functools
import struct
import http.server
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import zlib

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

PROMPT = "\n-> "
WAIT_SECONDS = 60  # a bound on a hung page, not a speed goal


def start_browser(profile):
    options = Options()
    options.binary_location = "/usr/bin/chromium"
    for flag in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--no-first-run", "--disable-quic",
                 "--allow-file-access-from-files", "--user-data-dir=" + profile,
                 "--window-size=1000,900"):
        options.add_argument(flag)
    service = Service("/usr/bin/chromedriver")
    return webdriver.Chrome(service=service, options=options)


def wait_for(driver, condition, what):
    deadline = time.monotonic() + WAIT_SECONDS
    while time.monotonic() < deadline:
        value = driver.execute_script(condition)
        if value:
            return value
        time.sleep(0.02)
    raise AssertionError("timed out waiting for " + what)


def page_state(driver):
    return driver.execute_script(
        "return [document.body.dataset.state, Number(document.body.dataset.reads)];")


def page_text(driver):
    return driver.execute_script("return document.getElementById('transcript').textContent;")


def expected_text(thicket, game, walkthrough):
    """thicket's output with the lines it read shown after their prompts."""
    with open(walkthrough, "rb") as f:
        typed = f.read()
    result = subprocess.run([thicket, game], input=typed, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, check=False)
    out = result.stdout.decode("utf-8")
    lines = [line.rstrip("\r") for line in typed.decode("utf-8").split("\n")]
    if lines and lines[-1] == "":
        lines.pop()
    return out, lines


def insert_typed(out, lines):
    # Each non-empty line typed is read at the next prompt (empty lines are
    # skipped by a prompt, or taken by a pause, and show nothing).
    pending = [line for line in lines if line != ""]
    pieces = []
    at = 0
    while True:
        found = out.find(PROMPT, at)
        if found < 0:
            break
        pieces.append(out[at:found + len(PROMPT)])
        at = found + len(PROMPT)
        if pending:
            pieces.append(pending.pop(0))
    pieces.append(out[at:])
    return "".join(pieces)


def open_page(driver, html):
    driver.get("file://" + html)
    driver.execute_script("localStorage.clear();")
    driver.get("file://" + html)


def play_walkthrough(driver, lines):
    box = driver.find_element(By.ID, "command")
    for number, line in enumerate(lines, start=1):
        state = wait_for(driver, "const s = document.body.dataset.state;"
                         "return (s === 'waiting' || s === 'ended' || s === 'error') && s;",
                         "the page to wait for line %d" % number)
        if state != "waiting":
            break
        reads = page_state(driver)[1]
        box.send_keys(line + Keys.ENTER)
        wait_for(driver, "return Number(document.body.dataset.reads) > %d;" % reads,
                 "line %d to be read" % number)
    state = wait_for(driver, "const s = document.body.dataset.state;"
                     "return (s === 'waiting' || s === 'ended') && s;", "the game")
    if state == "waiting":
        box.send_keys(Keys.CONTROL, "d")
        wait_for(driver, "return document.body.dataset.state === 'ended';", "the end")


def check_game(driver, work, thicket, publish, game):
    name = os.path.splitext(os.path.basename(game))[0]
    html = os.path.join(work, name + ".html")
    subprocess.run([publish, game, "-o", html], check=True, stdin=subprocess.DEVNULL)
    walkthrough = os.path.splitext(game)[0] + ".walkthrough"
    if os.path.exists(walkthrough):
        out, lines = expected_text(thicket, game, walkthrough)
        want = insert_typed(out, lines)
        open_page(driver, html)
        play_walkthrough(driver, lines)
    else:
        result = subprocess.run([thicket, game], stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
        want = result.stderr.decode("utf-8")
        open_page(driver, html)
        wait_for(driver, "return document.body.dataset.state === 'error';", "the load error")
    got = page_text(driver)
    # Game text stays text: no element but the page's own spans, nothing run.
    made = driver.execute_script(
        "return [document.querySelectorAll('#transcript *:not(span):not(#command)').length,"
        " document.title];")
    if made[0] != 0 or made[1] == "evaluated":
        return "game text became markup: %r" % made
    if got != want:
        return "page differs from thicket:\n--- want\n%s\n--- got\n%s" % (want, got)
    return None


def use_menu(driver, control):
    """Opens the menu and clicks one of its controls (a CSS selector)."""
    if not driver.execute_script("return document.getElementById('menu').open;"):
        driver.find_element(By.CSS_SELECTOR, "#menu > summary").click()
    driver.find_element(By.CSS_SELECTOR, control).click()


def type_lines(driver, lines):
    """Types lines one by one; returns the page's text before each and after
    the last."""
    box = driver.find_element(By.ID, "command")
    texts = []
    for number, line in enumerate(lines, start=1):
        wait_for(driver, "return document.body.dataset.state === 'waiting';",
                 "the page to wait for line %d" % number)
        texts.append(page_text(driver))
        reads = page_state(driver)[1]
        box.send_keys(line + Keys.ENTER)
        wait_for(driver, "return Number(document.body.dataset.reads) > %d;" % reads,
                 "line %d to be read" % number)
    wait_for(driver, "return document.body.dataset.state === 'waiting';", "the next prompt")
    texts.append(page_text(driver))
    return texts


def check_resume_undo_restart(driver, work, publish, game):
    """A reload resumes where the player was; Undo takes back the last line;
    Restart begins again."""
    html = os.path.join(work, "resume.html")
    subprocess.run([publish, game, "-o", html], check=True, stdin=subprocess.DEVNULL)
    walkthrough = os.path.splitext(game)[0] + ".walkthrough"
    with open(walkthrough, encoding="utf-8") as f:
        lines = [line for line in f.read().split("\n") if line != ""][:5]
    open_page(driver, html)
    texts = type_lines(driver, lines)
    driver.refresh()
    wait_for(driver, "return document.body.dataset.state === 'waiting';", "the resumed game")
    if page_text(driver) != texts[-1]:
        return "a reload did not resume where the player was"
    use_menu(driver, "#undo")
    wait_for(driver, "return document.body.dataset.state === 'waiting' &&"
             " Number(document.body.dataset.reads) === %d;" % (len(lines) - 1), "Undo")
    if page_text(driver) != texts[-2]:
        return "Undo did not take back the last line"
    driver.refresh()
    wait_for(driver, "return document.body.dataset.state === 'waiting';", "the resumed game")
    if page_text(driver) != texts[-2]:
        return "a reload after Undo did not resume there"
    use_menu(driver, "#restart")
    wait_for(driver, "return document.body.dataset.state === 'waiting' &&"
             " Number(document.body.dataset.reads) === 0;", "Restart")
    if page_text(driver) != texts[0]:
        return "Restart did not begin the game again"
    focused = driver.execute_script("return document.activeElement.id;")
    if focused != "command":
        return "focus is on %r, not the command line" % focused
    return None


def check_generic_page(driver, web_dir, thicket, game):
    """The generic page opens a game chosen with its file picker and plays it
    as the published page does."""
    walkthrough = os.path.splitext(game)[0] + ".walkthrough"
    out, lines = expected_text(thicket, game, walkthrough)
    open_page(driver, os.path.join(web_dir, "player", "player.html"))
    wait_for(driver, "return document.body.dataset.state === 'idle';", "the generic page")
    driver.find_element(By.ID, "game-file").send_keys(game)
    play_walkthrough(driver, lines)
    got = page_text(driver)
    want = insert_typed(out, lines)
    if got != want:
        return "page differs from thicket:\n--- want\n%s\n--- got\n%s" % (want, got)
    return None


def publish_page(publish, game, html, *options):
    subprocess.run([publish, game, "-o", html] + list(options), check=True,
                   stdin=subprocess.DEVNULL)


def walkthrough_lines(game, count):
    with open(os.path.splitext(game)[0] + ".walkthrough", encoding="utf-8") as f:
        return [line for line in f.read().split("\n") if line != ""][:count]


def wait_waiting(driver, what, reads=None):
    condition = "document.body.dataset.state === 'waiting'"
    if reads is not None:
        condition += " && Number(document.body.dataset.reads) === %d" % reads
    wait_for(driver, "return " + condition + ";", what)


def check_undo_question(driver, work, publish, game):
    """Undo takes back the whole command, the answer to its question included,
    and a reload after it resumes there."""
    html = os.path.join(work, "undo.html")
    publish_page(publish, game, html)
    lines = walkthrough_lines(game, 9)
    if lines[-2:] != ["open drawer", "1234"]:
        return "the walkthrough no longer asks a question at line 9: %r" % lines
    open_page(driver, html)
    texts = type_lines(driver, lines)
    use_menu(driver, "#undo")
    wait_waiting(driver, "Undo", len(lines) - 2)
    if page_text(driver) != texts[-3]:
        return "Undo did not go back to before the command:\n%s" % page_text(driver)[-300:]
    driver.refresh()
    wait_waiting(driver, "the resumed game", len(lines) - 2)
    if page_text(driver) != texts[-3]:
        return "a reload after Undo did not resume there"
    return None


def check_play_again(driver, work, publish, game):
    """Play again starts a new game and forgets the finished one: a reload
    then shows the new game, and the status no longer says it has ended."""
    html = os.path.join(work, "again.html")
    publish_page(publish, game, html)
    open_page(driver, html)
    wait_waiting(driver, "the first prompt")
    first = page_text(driver)
    play_walkthrough(driver, walkthrough_lines(game, 10000))
    driver.find_element(By.ID, "play-again").click()
    wait_waiting(driver, "the new game", 0)
    said = driver.find_element(By.ID, "status").text
    if said:
        return "the status says %r while playing" % said
    driver.refresh()
    wait_waiting(driver, "the reloaded game")
    if page_text(driver) != first or page_state(driver)[1] != 0:
        return "a reload after Play again brought back the finished game"
    return None


def check_long_replay(driver, work, publish, game):
    """A reload replays 2,000 saved lines, and Undo all but the last command,
    in time linear in the lines (the times are reported, not asserted)."""
    html = os.path.join(work, "long.html")
    publish_page(publish, game, html)
    open_page(driver, html)
    wait_waiting(driver, "the first prompt")
    fresh = driver.execute_script("return Number(document.body.dataset.firstPrompt);")
    saved = walkthrough_lines(game, 1) + ["look"] * 1999
    driver.execute_script("const key = Object.keys(localStorage)[0];"
                          "const save = JSON.parse(localStorage.getItem(key));"
                          "save.lines = arguments[0];"
                          "localStorage.setItem(key, JSON.stringify(save));", saved)
    driver.refresh()
    wait_waiting(driver, "the resumed game", len(saved))
    resumed = driver.execute_script("return Number(document.body.dataset.firstPrompt);")
    before = time.monotonic()
    use_menu(driver, "#undo")
    wait_waiting(driver, "Undo", len(saved) - 1)
    undone = time.monotonic() - before
    print("  first prompt after %.2f s with nothing saved, %.2f s with 2,000 lines;"
          " Undo of one of them in %.2f s" % (fresh / 1000, resumed / 1000, undone))
    return None


def check_long_line(driver, work, publish, game):
    """A line past 1023 bytes is shown and stored as the game read it; a
    storage that refuses a line says so at once."""
    html = os.path.join(work, "line.html")
    publish_page(publish, game, html)
    open_page(driver, html)
    wait_waiting(driver, "the first prompt")
    enter = ("const input = document.getElementById('command');"
             "input.value = arguments[0];"
             "document.getElementById('send').click();")
    driver.execute_script(enter, "\u00e9" * 3000000)
    wait_waiting(driver, "the long line", 1)
    got = driver.execute_script(
        "const typed = document.querySelectorAll('#transcript .typed');"
        "const key = Object.keys(localStorage)[0];"
        "return [typed[typed.length - 1].textContent, JSON.parse(localStorage.getItem(key)).lines];")
    if got[0] != "\u00e9" * 511 or got[1] != ["\u00e9" * 511]:
        return "a 6 MB line was shown or stored as %d and %r characters" % (
            len(got[0]), [len(line) for line in got[1]])
    # Fill the storage until it refuses, then type a line.
    driver.execute_script(
        "for (let size = 1 << 20, i = 0; size > 0; i++) {"
        "  try { localStorage.setItem('filler' + i, 'x'.repeat(size)); }"
        "  catch (e) { size >>= 1; }"
        "}")
    driver.find_element(By.ID, "command").send_keys("look" + Keys.ENTER)
    wait_waiting(driver, "the line", 2)
    said = driver.find_element(By.ID, "status").text
    driver.execute_script("localStorage.clear();")
    if "could not be saved" not in said:
        return "a refused save said %r" % said
    return None


def check_changed_game(driver, work, publish, game):
    """A republished game, one character changed, resumes the lines played
    on the old one, replayed into it, and says so."""
    html = os.path.join(work, "changed.html")
    publish_page(publish, game, html)
    lines = walkthrough_lines(game, 4)
    open_page(driver, html)
    type_lines(driver, lines)
    changed = os.path.join(work, os.path.basename(game))
    with open(game, encoding="utf-8") as f:
        text = f.read()
    with open(changed, "w", encoding="utf-8") as f:
        f.write(text.replace("A storm is rising", "A storm is raging", 1))
    publish_page(publish, changed, html)
    driver.refresh()
    wait_waiting(driver, "the changed game", len(lines))
    said = driver.find_element(By.ID, "status").text
    if "changed" not in said or "A storm is raging" not in page_text(driver):
        return "a changed game resumed with %r" % said
    return None


# Clicks a download control; returns the name and the text downloaded.
DOWNLOAD = (
    "const done = arguments[arguments.length - 1];"
    "let blob = null;"
    "URL.createObjectURL = (b) => { blob = b; return 'blob:'; };"
    "HTMLAnchorElement.prototype.click = function () {"
    "  blob.text().then((text) => done([this.download, text]));"
    "};"
    "document.getElementById(arguments[0]).click();")

# Whether the command line has the focus and is in view (once the text
# laid out a frame later has moved it).
AT_PROMPT = (
    "const r = document.getElementById('command').getBoundingClientRect();"
    "return document.activeElement.id === 'command' && r.top >= 0 && r.bottom <= innerHeight + 1;")


def check_export_import(driver, work, publish, thicket, game):
    """A save downloaded as a file is the lines typed: thicket plays it as a
    walkthrough to the page's text, thicket --resume takes it, and opened
    in a fresh page it plays to the same text, the prompt in view and
    focused. Downloads are named after the game's title."""
    html = os.path.join(work, "export.html")
    publish_page(publish, game, html, "--title", 'Tide: "Lamp"/2')
    lines = walkthrough_lines(game, 9)
    open_page(driver, html)
    texts = type_lines(driver, lines)
    name, exported = driver.execute_async_script(DOWNLOAD, "download-save")
    if name != "Tide Lamp 2.walkthrough" or exported != "".join(line + "\n" for line in lines):
        return "downloaded %r: %r" % (name, exported)
    name, shown = driver.execute_async_script(DOWNLOAD, "download-transcript")
    if name != "Tide Lamp 2.transcript.txt" or shown != texts[-1]:
        return "downloaded the transcript as %r: %r" % (name, shown[-200:])
    saved = os.path.join(work, "export.walkthrough")
    with open(saved, "w", encoding="utf-8") as f:
        f.write(exported)
    out = subprocess.run([thicket, game], stdin=open(saved, "rb"), stdout=subprocess.PIPE,
                         check=False).stdout.decode("utf-8")
    # thicket goes on to the end of its input; the page waits at the prompt.
    if not insert_typed(out, lines).startswith(texts[-1]):
        return "thicket plays the exported file to another text"
    resumed = subprocess.run([thicket, "--resume", saved, game], stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
    if resumed.returncode != 0:
        return "thicket --resume refused the exported file: %r" % resumed.stderr
    open_page(driver, html)
    wait_waiting(driver, "a fresh page")
    driver.find_element(By.ID, "open-save-file").send_keys(saved)
    wait_waiting(driver, "the imported lines", len(lines))
    if page_text(driver) != texts[-1]:
        return "the imported file played to another text"
    wait_for(driver, AT_PROMPT, "the prompt in view and focused after opening a saved file")
    return None


def check_slots(driver, work, publish, game):
    """A named save keeps its date and moves, survives a reload, restores
    the game where it was saved, and can be deleted."""
    html = os.path.join(work, "slots.html")
    publish_page(publish, game, html)
    lines = walkthrough_lines(game, 5)
    open_page(driver, html)
    texts = type_lines(driver, lines[:3])
    use_menu(driver, "#saves > summary")
    driver.find_element(By.ID, "slot-name").send_keys("At the beach")
    driver.find_element(By.ID, "slot-save").click()
    type_lines(driver, lines[3:])
    driver.refresh()
    wait_waiting(driver, "the resumed game", len(lines))
    use_menu(driver, "#saves > summary")
    label = driver.find_element(By.CSS_SELECTOR, "#slots .slot-label").text
    if not label.startswith("At the beach \u2014 ") or not label.endswith(", 2 moves"):
        return "the save is listed as %r" % label
    driver.find_element(By.CSS_SELECTOR, "#slots button[aria-label='Load At the beach']").click()
    wait_waiting(driver, "the loaded save", 3)
    if page_text(driver) != texts[-1]:
        return "the loaded save shows another text"
    wait_for(driver, AT_PROMPT, "the prompt in view and focused after Load")
    use_menu(driver, "#slots button[aria-label='Delete At the beach']")
    left = driver.execute_script(
        "return [document.querySelectorAll('#slots li').length,"
        " Object.keys(localStorage).filter((k) => k.startsWith('thicket-slots:'))"
        ".map((k) => JSON.parse(localStorage.getItem(k)).length)];")
    if left != [0, [0]]:
        return "after Delete: %r" % left
    return None


def tiny_png():
    """A 1x1 PNG picture."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(b"\x00\x1f\x5f\xa8")) + chunk(b"IEND", b""))


SVG_COVER = ('\ufeff<?xml version="1.0"?>\n<!-- a cover -->\n'
             '<svg xmlns="http://www.w3.org/2000/svg" width="8" height="4">'
             '<rect width="8" height="4" fill="teal"/></svg>\n')


def check_publish_names(work, publish, game):
    """thicket-publish writes beside the game by default, only the extension
    replaced; -o DIR writes DIR/NAME.html; it refuses to write over the game,
    a cover that is no picture of a known type, and an unknown style; its
    statuses are the manual's."""
    folder = os.path.join(work, "names", "games.v2")
    os.makedirs(folder)
    plain = os.path.join(folder, "cellar")
    shutil.copy(game, plain)
    shutil.copy(game, os.path.join(folder, "tide.json"))
    os.symlink("cellar", os.path.join(folder, "link.html"))
    out_dir = os.path.join(work, "names", "site")
    os.makedirs(out_dir)
    covers = {
        "c.png": tiny_png(), "c.svg": SVG_COVER.encode("utf-8"),
        "c.jpg": b"\xff\xd8\xff\xe0\x00\x10JFIF\x00", "c.gif": b"GIF89a\x01\x00\x01\x00",
        "c.webp": b"RIFF\x1a\x00\x00\x00WEBPVP8L", "c.wav": b"RIFF\x1a\x00\x00\x00WAVEfmt ",
        "c.html": b"<html><svg onload=alert(1)></svg>", "c.txt": b"a picture\n",
    }
    for name, data in covers.items():
        with open(os.path.join(work, "names", name), "wb") as f:
            f.write(data)
    cover = lambda name: ["--cover", os.path.join(work, "names", name)]
    page = os.path.join(out_dir, "cellar.html")
    cases = [
        # arguments, status, the files it must write
        ([plain], 0, [plain + ".html"]),
        ([os.path.join(folder, "tide.json")], 0, [os.path.join(folder, "tide.html")]),
        ([plain, "-o", out_dir], 0, [os.path.join(out_dir, "cellar.html")]),
        ([plain, "-o", out_dir + "/"], 0, [os.path.join(out_dir, "cellar.html")]),
        ([plain, "-o", plain], 1, []),
        ([plain, "-o", os.path.join(folder, "link.html")], 1, []),
        ([plain, "-o", os.path.join(work, "names", "missing", "x.html")], 1, []),
        ([os.path.join(folder, "missing.json")], 1, []),
        ([], 2, []),
        ([plain, "-o"], 2, []),
        ([plain, "--bogus"], 2, []),
        ([plain, plain], 2, []),
        ([plain, "--style", "paper"], 2, []),
        ([plain, "--style", "terminal", "-o", out_dir], 0, [page]),
    ] + [
        ([plain, "-o", out_dir] + cover(name), 0, [page])
        for name in ("c.png", "c.svg", "c.jpg", "c.gif", "c.webp")
    ] + [
        ([plain, "-o", os.path.join(out_dir, "x.html")] + cover(name), 1, [])
        for name in ("c.wav", "c.html", "c.txt", "missing.png")
    ]
    with open(game, "rb") as f:
        game_bytes = f.read()
    for arguments, want, files in cases:
        for path in files:
            if os.path.exists(path):
                os.remove(path)
        result = subprocess.run([publish] + arguments, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
        if result.returncode != want:
            return "%r gave status %d, not %d" % (arguments, result.returncode, want)
        for path in files:
            if not os.path.exists(path):
                return "%r did not write %s" % (arguments, path)
        with open(plain, "rb") as f:
            if f.read() != game_bytes:
                return "%r changed the game file" % arguments
        left = [name for top in (folder, out_dir) for name in os.listdir(top) if ".tmp." in name]
        if left:
            return "%r left %r" % (arguments, left)
    if os.path.exists(os.path.join(work, "names", "games.html")):
        return "the default name was cut at the folder's dot"
    if os.path.exists(os.path.join(out_dir, "x.html")):
        return "a refused cover left a page"
    return None


def check_metadata(driver, work, publish, game):
    """The published page carries its title, author and description: title,
    heading, byline and the tags a shared link shows; by default the title
    is the file name made readable."""
    named = os.path.join(work, "the_old-lighthouse.json")
    shutil.copy(game, named)
    html = os.path.join(work, "meta.html")
    title = 'Tide & <b>"Lamp"</b>'
    publish_page(publish, named, html, "--title", title, "--author", "A. Keeper",
                 "--description", "A night at the lamp <3")
    open_page(driver, html)
    wait_waiting(driver, "the first prompt")
    got = driver.execute_script(
        "const meta = (q) => { const m = document.querySelector(q); return m && m.content; };"
        "return [document.title, document.getElementById('title').textContent,"
        " document.getElementById('byline').textContent, meta('meta[name=author]'),"
        " meta('meta[name=description]'), meta('meta[property=\"og:title\"]'),"
        " meta('meta[property=\"og:description\"]')];")
    want = [title, title, "by A. Keeper", "A. Keeper", "A night at the lamp <3", title,
            "A night at the lamp <3"]
    if got != want:
        return "metadata %r, not %r" % (got, want)
    publish_page(publish, named, html)
    open_page(driver, html)
    wait_waiting(driver, "the first prompt")
    got = driver.execute_script(
        "return [document.title, document.getElementById('title').textContent,"
        " document.getElementById('byline'), document.querySelector('meta[name=description]')];")
    if got != ["The old lighthouse", "The old lighthouse", None, None]:
        return "default metadata %r" % got
    return None


STYLE_PROBE = (
    "const t = document.getElementById('transcript'), p = t.querySelector('.prompt');"
    "const text = t.textContent, span = document.createElement('span');"
    "t.appendChild(span);"
    "const width = (s) => { span.textContent = s; return span.getBoundingClientRect().width; };"
    "const got = [width('iiiiiiii') === width('MMMMMMMM'), p.textContent,"
    " getComputedStyle(p).color === 'rgba(0, 0, 0, 0)', getComputedStyle(p, '::before').content,"
    " document.getElementById('command-help').getBoundingClientRect().width > 1, text];"
    "span.remove();"
    "return got;")


def check_styles(driver, work, publish, game):
    """The book style, the default, sets the story in a proportional
    typeface and draws the prompt as a mark, its "-> " kept unseen; the
    terminal style keeps the monospace text, the "->" and the keys' hint.
    Both show the same text."""
    html = os.path.join(work, "styles.html")
    want = {"book": [False, "-> ", True, '"\u203a"', False],
            "terminal": [True, "-> ", False, "none", True]}
    texts = []
    for style, options in (("book", []), ("terminal", ["--style", "terminal"])):
        publish_page(publish, game, html, *options)
        open_page(driver, html)
        type_lines(driver, walkthrough_lines(game, 2))
        got = driver.execute_script(STYLE_PROBE)
        texts.append(got.pop())
        if got != want[style]:
            return "%s style: (monospace, prompt, unseen, mark, hint) %r" % (style, got)
    if texts[0] != texts[1]:
        return "the styles show different text"
    return None


def check_title_screen(driver, work, publish, game):
    """The title screen shows the cover, put inside the page, the
    description and the credits as text; the game opens on it, the
    command line focused below."""
    credits = 'Written by <b>Ann</b> & "Bo"\nTested by Cy'
    for name, data, kind in (("cover.png", tiny_png(), "png"),
                             ("cover.svg", SVG_COVER.encode("utf-8"), "svg+xml")):
        cover = os.path.join(work, name)
        with open(cover, "wb") as f:
            f.write(data)
        html = os.path.join(work, "title.html")
        publish_page(publish, game, html, "--cover", cover, "--description", "A night <i>",
                     "--credits", credits)
        open_page(driver, html)
        wait_waiting(driver, "the first prompt")
        got = driver.execute_script(
            "const img = document.getElementById('cover');"
            "return [img.src.slice(0, img.src.indexOf(',') + 1), img.complete && img.naturalWidth > 0,"
            " document.getElementById('description').textContent,"
            " document.getElementById('credits').textContent,"
            " document.querySelectorAll('#title-screen b, #title-screen i').length,"
            " scrollY, document.activeElement.id];")
        want = ["data:image/%s;base64," % kind, True, "A night <i>", credits, 0, 0, "command"]
        if got != want:
            return "title screen with %s: %r, not %r" % (name, got, want)
    return None


def check_menu(driver, work, publish, game):
    """On a phone the controls are one menu in a bar of one line, at most
    64 px, the only thing fixed above the text; at 320 px the Saves panel
    stays inside the screen, and Load leaves the prompt in view."""
    html = os.path.join(work, "menu.html")
    publish_page(publish, game, html, "--title", "The Lighthouse of the Far North Shore")
    fixed = (
        "scrollTo(0, document.body.scrollHeight);"
        "return [...document.querySelectorAll('body *')].filter((e) =>"
        " ['fixed', 'sticky'].includes(getComputedStyle(e).position) &&"
        " e.getClientRects().length > 0 && e.getBoundingClientRect().top < innerHeight / 2)"
        ".map((e) => [e.id, Math.round(e.getBoundingClientRect().height)]);")
    inside = (
        "const width = document.documentElement.clientWidth;"
        "return [...document.querySelectorAll('#menu-panel *')].filter((e) =>"
        " e.getClientRects().length > 0).map((e) => [e.id || e.tagName, e.getBoundingClientRect()])"
        ".filter(([, r]) => r.left < 0 || r.right > width).map(([id, r]) => [id, r.left, r.right]);")
    words = ("return [...document.querySelectorAll('#menu-panel > button, #menu-panel > details >"
             " summary, #slots button, #slot-save')].map((e) => e.textContent);")
    try:
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": 390, "height": 844, "deviceScaleFactor": 1, "mobile": True})
        driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                               {"enabled": True, "maxTouchPoints": 1})
        open_page(driver, html)
        type_lines(driver, walkthrough_lines(game, 5))
        got = driver.execute_script(fixed)
        if got != [["bar", got[0][1]]] or got[0][1] > 64:
            return "on a phone, fixed above the text: %r" % got
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": 320, "height": 640, "deviceScaleFactor": 1, "mobile": True})
        use_menu(driver, "#saves > summary")
        driver.find_element(By.ID, "slot-name").send_keys("Five moves in, by the lighthouse door")
        driver.find_element(By.ID, "slot-save").click()
        got = driver.execute_script(inside)
        if got:
            return "at 320 px, out of the screen: %r" % got
        got = driver.execute_script(words)
        if got != ["Restart", "Undo", "Download transcript", "Download save", "Open a saved file",
                   "Saves", "Save", "Load", "Delete"]:
            return "the menu's words: %r" % got
        driver.execute_script("scrollTo(0, 0);")
        driver.find_element(By.CSS_SELECTOR, "#slots button").click()
        wait_waiting(driver, "the loaded save", 5)
        wait_for(driver, AT_PROMPT, "the prompt in view and focused after Load at 320 px")
    finally:
        driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": False})
        driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
    return None


def check_focus(driver, work, publish, game):
    """Keys typed after a click on the transcript land in the input, and a
    word of the transcript can still be selected."""
    html = os.path.join(work, "focus.html")
    publish_page(publish, game, html)
    open_page(driver, html)
    wait_waiting(driver, "the first prompt")
    transcript = driver.find_element(By.ID, "transcript")
    # The first word's place, from the transcript's centre.
    dx, dy = driver.execute_script(
        "const t = document.getElementById('transcript');"
        "const range = document.createRange();"
        "const text = document.evaluate('.//text()', t, null, 9, null).singleNodeValue;"
        "range.setStart(text, 0); range.setEnd(text, 2);"
        "const r = range.getBoundingClientRect(), o = t.getBoundingClientRect();"
        "return [Math.round(r.x + r.width / 2 - (o.x + o.width / 2)),"
        "        Math.round(r.y + r.height / 2 - (o.y + o.height / 2))];")
    ActionChains(driver).move_to_element_with_offset(transcript, dx, dy).double_click().perform()
    selected = driver.execute_script("return window.getSelection().toString();")
    if not selected.strip():
        return "a double click on the transcript selected nothing"
    ActionChains(driver).click(transcript).perform()
    ActionChains(driver).send_keys("Morgan" + Keys.ENTER).perform()
    wait_waiting(driver, "the line typed after a click", 1)
    typed = driver.execute_script("return document.querySelector('#transcript .typed').textContent;")
    if typed != "Morgan":
        return "typed after a click: %r" % typed
    return None


INPUT_PLACE = (
    "const input = document.getElementById('command');"
    "const shown = input.getClientRects().length > 0;"
    "const i = input.getBoundingClientRect();"
    "const range = document.createRange();"
    "range.selectNode(input.previousSibling.lastChild);"
    "const r = range.getClientRects(); const last = r[r.length - 1];"
    "return [shown, Math.round(i.left - last.right), Math.round(i.top - last.top),"
    " getComputedStyle(input).fontFamily === "
    "getComputedStyle(input.previousSibling.lastChild).fontFamily,"
    " ['send', 'command-help'].map((id) => document.getElementById(id).getBoundingClientRect().width > 1)];")


def check_inline(driver, work, publish, game):
    """The input sits after the prompt in the prompt's font; a typed line
    stays where it was typed; after the end the input gives way to Play
    again, Download transcript and Undo. On a touch screen an Enter is in
    view; the book style shows no keyboard hint."""
    html = os.path.join(work, "inline.html")
    publish_page(publish, game, html)
    open_page(driver, html)
    wait_waiting(driver, "the first prompt")
    got = driver.execute_script(INPUT_PLACE)
    if got[0] is not True or abs(got[1]) > 1 or abs(got[2]) > 3 or got[3:] != [True, [False, False]]:
        return "the input is not after the prompt (shown, dx, dy, font, [Enter, hint]): %r" % got
    before = driver.execute_script(
        "return document.getElementById('command').getBoundingClientRect().top;")
    type_lines(driver, walkthrough_lines(game, 1))
    typed = driver.execute_script(
        "return document.querySelector('#transcript .typed').getBoundingClientRect().top;")
    if abs(typed - before) > 1:
        return "the typed line moved from %r to %r" % (before, typed)
    driver.find_element(By.ID, "command").send_keys(Keys.CONTROL, "d")
    wait_for(driver, "return document.body.dataset.state === 'ended';", "the end")
    got = driver.execute_script(
        "return ['command', 'command-help', 'send', 'play-again', 'ended-save', 'ended-undo']"
        ".map((id) => document.getElementById(id).getClientRects().length > 0);")
    if got != [False, False, False, True, True, True]:
        return "after the end, shown: %r" % got
    driver.set_window_size(390, 844)
    driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                           {"enabled": True, "maxTouchPoints": 1})
    try:
        open_page(driver, html)
        wait_waiting(driver, "the first prompt on a phone")
        got = driver.execute_script(INPUT_PLACE)
        if got[0] is not True or got[4] != [True, False]:
            return "on a phone, (shown, dx, dy, font, [Enter, hint]): %r" % got
        inside = driver.execute_script(
            "const r = document.getElementById('send').getBoundingClientRect();"
            "return r.top >= 0 && r.bottom <= innerHeight && r.left >= 0 && r.right <= innerWidth;")
        if not inside:
            return "on a phone, Enter is out of view"
        driver.find_element(By.ID, "command").send_keys("Morgan")
        driver.find_element(By.ID, "send").click()
        wait_waiting(driver, "the line sent by Enter", 1)
    finally:
        driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": False})
        driver.set_window_size(1000, 900)
    return None


def check_narrow(driver, work, publish, thicket, game):
    """At a phone's width the page folds game text to its own width in
    characters, so the browser never wraps it again; new text follows a
    wider page."""
    html = os.path.join(work, "narrow.html")
    publish_page(publish, game, html)
    lines = walkthrough_lines(game, 6)
    out, _ = expected_text(thicket, game, os.path.splitext(game)[0] + ".walkthrough")
    driver.set_window_size(390, 844)
    try:
        open_page(driver, html)
        type_lines(driver, lines)
        columns = int(driver.execute_script("return document.body.dataset.columns;"))
        if not 20 <= columns < 80:
            return "a 390 px page is %d columns wide" % columns
        # Every part laid out, the page's lines are the text's lines.
        got = driver.execute_script(
            "const style = document.createElement('style');"
            "style.textContent = '#transcript .part { content-visibility: visible; }';"
            "document.head.appendChild(style);"
            "const t = document.getElementById('transcript');"
            "const height = parseFloat(getComputedStyle(t).lineHeight);"
            "const shown = Math.round(t.getBoundingClientRect().height / height);"
            "style.remove();"
            "return [t.textContent, t.textContent, shown];")
        text, last, shown = got
        longest = max(len(line.encode("utf-8")) for line in text.split("\n"))
        if longest > columns - 1:
            return "a line of %d bytes on a page of %d columns" % (longest, columns)
        if shown != len(last.rstrip("\n").split("\n")):
            return "%d lines of text take %d lines on the page" % (
                len(last.rstrip("\n").split("\n")), shown)
        squeeze = lambda t: t.replace("\n", "").replace(" ", "")
        want = insert_typed(out, walkthrough_lines(game, 10000))
        if not squeeze(want).startswith(squeeze(text)):
            return "the narrow page's words differ from thicket's"
        driver.set_window_size(1000, 900)
        wait_for(driver, "return Number(document.body.dataset.columns) >= 80;", "a wider page")
    finally:
        driver.set_window_size(1000, 900)
    return None


AXE = "/usr/local/lib/node_modules/axe-core/axe.min.js"  # installed by tools/deps.sh


def axe_violations(driver, what):
    """axe-core's violations on the page as it stands, one line each."""
    if not driver.execute_script("return typeof axe !== 'undefined';"):
        with open(AXE, encoding="utf-8") as f:
            driver.execute_script(f.read())
    result = driver.execute_async_script(
        "const done = arguments[arguments.length - 1];"
        "axe.run(document).then((r) => done(r.violations.map((v) =>"
        " v.id + ': ' + v.nodes.map((n) => n.target.join(' ')).join(', '))),"
        " (e) => done(['axe failed: ' + e]));")
    return ["%s: %s" % (what, line) for line in result]


def check_accessibility(driver, work, publish, game):
    """axe-core finds no violation on the page at its start, mid-game,
    during a question, after the end and after a load error."""
    if not os.path.exists(AXE):
        return "axe-core is missing: %s (tools/deps.sh installs it)" % AXE
    driver.set_script_timeout(WAIT_SECONDS)
    html = os.path.join(work, "axe.html")
    cover = os.path.join(work, "axe-cover.png")
    with open(cover, "wb") as f:
        f.write(tiny_png())
    publish_page(publish, game, html, "--author", "A. Keeper", "--description", "A night.",
                 "--credits", "Tested by B.", "--cover", cover)
    found = []
    open_page(driver, os.path.join(os.path.dirname(publish), "player", "player.html"))
    wait_for(driver, "return document.body.dataset.state === 'idle';", "the generic page")
    found += axe_violations(driver, "at the start")
    open_page(driver, html)
    wait_waiting(driver, "the first question")
    found += axe_violations(driver, "during a question")
    type_lines(driver, walkthrough_lines(game, 5))
    found += axe_violations(driver, "mid-game")
    driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
        "features": [{"name": "prefers-color-scheme", "value": "dark"}]})
    found += axe_violations(driver, "mid-game, dark")
    driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})
    use_menu(driver, "#saves > summary")
    driver.find_element(By.ID, "slot-save").click()
    found += axe_violations(driver, "with the menu and its saves open")
    driver.find_element(By.CSS_SELECTOR, "#menu > summary").click()
    driver.find_element(By.ID, "command").send_keys(Keys.CONTROL, "d")
    wait_for(driver, "return document.body.dataset.state === 'ended';", "the end")
    found += axe_violations(driver, "after the end")
    broken = os.path.join(os.path.dirname(os.path.abspath(__file__)), "games", "broken.json")
    publish_page(publish, broken, html)
    open_page(driver, html)
    wait_for(driver, "return document.body.dataset.state === 'error';", "the load error")
    found += axe_violations(driver, "after a load error")
    return "\n".join(found) or None


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def handle(self):
        # The browser may drop a response it no longer needs (a page left
        # while it loads).
        try:
            super().handle()
        except (BrokenPipeError, ConnectionResetError):
            pass


def check_game_url(driver, work, web_dir, thicket, game):
    """Served by a web server on loopback, player.html?game=URL fetches the
    game and plays it; a URL that fails shows thicket's opening error."""
    site = os.path.join(work, "site")
    shutil.copytree(os.path.join(web_dir, "player"), site)
    shutil.copy(game, os.path.join(site, "game.json"))
    handler = functools.partial(QuietHandler, directory=site)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        base = "http://127.0.0.1:%d/player.html" % server.server_address[1]
        out, lines = expected_text(thicket, game, os.path.splitext(game)[0] + ".walkthrough")
        driver.get(base + "?game=game.json")
        driver.execute_script("localStorage.clear();")
        driver.get(base + "?game=game.json")
        play_walkthrough(driver, lines)
        got = page_text(driver)
        want = insert_typed(out, lines)
        if got != want:
            return "page differs from thicket:\n--- want\n%s\n--- got\n%s" % (want, got)
        # A name that holds an escape: the parameter is decoded once.
        shutil.copy(game, os.path.join(site, "100%.json"))
        driver.get(base + "?game=100%25.json")
        wait_for(driver, "const s = document.body.dataset.state;"
                 "return s === 'waiting' || s === 'ended' || s === 'error';",
                 "the game 100%.json")
        if page_state(driver)[0] == "error" or driver.title != "100%":
            return "?game=100%%25.json: %r, title %r" % (page_state(driver), driver.title)
        driver.get(base + "?game=missing.json")
        wait_for(driver, "return document.body.dataset.state === 'error';", "the load error")
        if page_text(driver) != "Error opening game file.":
            return "a missing game showed %r" % page_text(driver)
        # Every failure to load ends in a message, even one of the engine.
        with open(os.path.join(site, "player.html"), encoding="utf-8") as f:
            page = f.read().replace("thicket-engine.js", "missing-engine.js")
        with open(os.path.join(site, "noengine.html"), "w", encoding="utf-8") as f:
            f.write(page)
        driver.get(base.replace("player.html", "noengine.html") + "?game=game.json")
        wait_for(driver, "return document.body.dataset.state === 'error';", "the engine's failure")
        said = driver.find_element(By.ID, "status").text
        if said != "The player could not start in this browser.":
            return "a missing engine said %r" % said
    finally:
        server.shutdown()
        server.server_close()
    return None


def main(args):
    web_dir, thicket, games = os.path.abspath(args[0]), os.path.abspath(args[1]), args[2:]
    publish = os.path.join(web_dir, "thicket-publish")
    passed = failed = 0
    with tempfile.TemporaryDirectory() as work:
        for game in games[:1]:
            problem = check_publish_names(work, publish, os.path.abspath(game))
            if problem:
                failed += 1
                print("FAIL thicket-publish's names and statuses: %s" % problem)
            else:
                passed += 1
                print("PASS thicket-publish's names and statuses")
        driver = start_browser(os.path.join(work, "profile"))
        try:
            for game in games:
                try:
                    problem = check_game(driver, work, thicket, publish, os.path.abspath(game))
                except Exception as e:  # a hung page or a lost browser fails this game
                    problem = repr(e)
                if problem:
                    failed += 1
                    print("FAIL %s: %s" % (game, problem))
                else:
                    passed += 1
                    print("PASS %s" % game)
                sys.stdout.flush()
            playable = [g for g in games
                        if os.path.exists(os.path.splitext(g)[0] + ".walkthrough")]
            for game in playable[:1]:
                try:
                    problem = check_generic_page(driver, web_dir, thicket, os.path.abspath(game))
                except Exception as e:  # a hung page or a lost browser fails the check
                    problem = repr(e)
                if problem:
                    failed += 1
                    print("FAIL the generic page on %s: %s" % (game, problem))
                else:
                    passed += 1
                    print("PASS the generic page on %s" % game)
            for game in playable[:1]:
                try:
                    problem = check_game_url(driver, work, web_dir, thicket, os.path.abspath(game))
                except Exception as e:  # a hung page or a lost browser fails the check
                    problem = repr(e)
                if problem:
                    failed += 1
                    print("FAIL ?game=URL on %s: %s" % (game, problem))
                else:
                    passed += 1
                    print("PASS ?game=URL on %s" % game)
            resumable = [g for g in games if os.path.basename(g) == "lighthouse.json"]
            checks = [
                ("Undo across a question", check_undo_question),
                ("Play again and reload", check_play_again),
                ("a 2,000-line replay", check_long_replay),
                ("a long line and a refused save", check_long_line),
                ("the published metadata", check_metadata),
                ("the book and terminal styles", check_styles),
                ("the title screen", check_title_screen),
                ("the menu on a phone", check_menu),
                ("typing after a click", check_focus),
                ("the input after the prompt", check_inline),
                ("axe-core's accessibility rules", check_accessibility),
                ("a changed game", check_changed_game),
                ("save slots", check_slots),
                ("export and import", lambda *a: check_export_import(*a[:3], thicket, a[3])),
                ("folding at a phone's width",
                 lambda *a: check_narrow(*a[:3], thicket, a[3])),
            ]
            for (what, check), game in ((c, g) for c in checks for g in resumable):
                try:
                    problem = check(driver, work, publish, os.path.abspath(game))
                except Exception as e:  # a hung page or a lost browser fails the check
                    problem = repr(e)
                if problem:
                    failed += 1
                    print("FAIL %s on %s: %s" % (what, game, problem))
                else:
                    passed += 1
                    print("PASS %s on %s" % (what, game))
                sys.stdout.flush()
            for game in resumable:
                try:
                    problem = check_resume_undo_restart(driver, work, publish,
                                                        os.path.abspath(game))
                except Exception as e:  # a hung page or a lost browser fails the check
                    problem = repr(e)
                if problem:
                    failed += 1
                    print("FAIL resume, Undo and Restart on %s: %s" % (game, problem))
                else:
                    passed += 1
                    print("PASS resume, Undo and Restart on %s" % game)
        finally:
            driver.quit()
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
