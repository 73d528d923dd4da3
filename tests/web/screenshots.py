#!/usr/bin/python3
"""Takes the README's and the guide's pictures of the web page: the
published Lighthouse in its book and terminal styles, on a desktop and on a
phone, at its title screen and a few moves in.

Usage: screenshots.py WEB_DIR OUT_DIR < /dev/null
"""
import os
import subprocess
import sys
import tempfile

import browser_test as bt
from selenium.webdriver.common.by import By

SIZES = {"desktop": (1280, 800), "phone": (390, 844)}
# style, device, colour scheme, moves typed (none: the title screen), and
# what is open: the file's name tells them all
SHOTS = [
    ("book", "desktop", "light", 0, ""),
    ("book", "desktop", "light", 4, ""),
    ("book", "desktop", "dark", 4, ""),
    ("book", "phone", "light", 0, ""),
    ("book", "phone", "light", 4, ""),
    ("book", "phone", "dark", 4, ""),
    ("book", "phone", "light", 4, "menu"),
    ("terminal", "desktop", "light", 4, ""),
    ("terminal", "phone", "light", 4, ""),
]
LINES = ["Morgan", "look", "north", "east"]


def main(args):
    web_dir, out_dir = os.path.abspath(args[0]), os.path.abspath(args[1])
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    with tempfile.TemporaryDirectory() as work:
        pages = {}
        for style in ("book", "terminal"):
            pages[style] = os.path.join(work, style + ".html")
            subprocess.run([os.path.join(web_dir, "thicket-publish"),
                            os.path.join(root, "examples", "lighthouse.json"), "-o", pages[style],
                            "--style", style, "--title", "The Lighthouse",
                            "--author", "thicket's examples",
                            "--description", "A storm, a dark lamp and a ship on the rocks.",
                            "--credits", "Written for thicket's examples; cover drawn for them.",
                            "--cover", os.path.join(root, "docs", "images", "lighthouse-cover.svg")],
                           check=True, stdin=subprocess.DEVNULL)
        driver = bt.start_browser(os.path.join(work, "profile"))
        try:
            for style, device, scheme, moves, opened in SHOTS:
                width, height = SIZES[device]
                driver.set_window_size(width, height)
                driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                                       {"enabled": device == "phone", "maxTouchPoints": 1})
                driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
                    "features": [{"name": "prefers-color-scheme", "value": scheme}]})
                bt.open_page(driver, pages[style])
                bt.type_lines(driver, LINES[:moves])
                if opened == "menu":
                    bt.use_menu(driver, "#saves > summary")
                    driver.find_element(By.ID, "slot-name").send_keys("At the cottage")
                    driver.find_element(By.ID, "slot-save").click()
                name = "web-%s-%s-%s%s.png" % (style, device, scheme,
                                               "-" + opened if opened else "" if moves else "-title")
                driver.save_screenshot(os.path.join(out_dir, name))
        finally:
            driver.quit()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
