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
import http.server
import shutil
import subprocess
import sys
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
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
        "return [document.querySelectorAll('#transcript *:not(span)').length,"
        " document.title];")
    if made[0] != 0 or made[1] == "evaluated":
        return "game text became markup: %r" % made
    if got != want:
        return "page differs from thicket:\n--- want\n%s\n--- got\n%s" % (want, got)
    return None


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
    driver.find_element(By.ID, "undo").click()
    wait_for(driver, "return document.body.dataset.state === 'waiting' &&"
             " Number(document.body.dataset.reads) === %d;" % (len(lines) - 1), "Undo")
    if page_text(driver) != texts[-2]:
        return "Undo did not take back the last line"
    driver.refresh()
    wait_for(driver, "return document.body.dataset.state === 'waiting';", "the resumed game")
    if page_text(driver) != texts[-2]:
        return "a reload after Undo did not resume there"
    driver.find_element(By.ID, "restart").click()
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


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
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
        driver.get(base + "?game=missing.json")
        wait_for(driver, "return document.body.dataset.state === 'error';", "the load error")
        if page_text(driver) != "Error opening game file.":
            return "a missing game showed %r" % page_text(driver)
    finally:
        server.shutdown()
        server.server_close()
    return None


def main(args):
    web_dir, thicket, games = os.path.abspath(args[0]), os.path.abspath(args[1]), args[2:]
    publish = os.path.join(web_dir, "thicket-publish")
    passed = failed = 0
    with tempfile.TemporaryDirectory() as work:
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
