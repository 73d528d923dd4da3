#!/usr/bin/python3
"""Takes the README's pictures of the web player: the published Lighthouse
a few moves in, on a desktop and on a phone, light and dark.

Usage: screenshots.py WEB_DIR OUT_DIR < /dev/null
"""
import os
import subprocess
import sys
import tempfile

import browser_test as bt

SIZES = {"desktop": (1000, 700), "phone": (390, 844)}
LINES = ["Morgan", "look", "north", "east"]


def main(args):
    web_dir, out_dir = os.path.abspath(args[0]), os.path.abspath(args[1])
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    with tempfile.TemporaryDirectory() as work:
        html = os.path.join(work, "lighthouse.html")
        subprocess.run([os.path.join(web_dir, "thicket-publish"),
                        os.path.join(root, "examples", "lighthouse.json"), "-o", html,
                        "--title", "The Lighthouse", "--author", "thicket's examples"],
                       check=True, stdin=subprocess.DEVNULL)
        driver = bt.start_browser(os.path.join(work, "profile"))
        try:
            for device, (width, height) in SIZES.items():
                driver.set_window_size(width, height)
                driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                                       {"enabled": device == "phone", "maxTouchPoints": 1})
                for scheme in ("light", "dark"):
                    driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
                        "features": [{"name": "prefers-color-scheme", "value": scheme}]})
                    bt.open_page(driver, html)
                    bt.type_lines(driver, LINES)
                    driver.save_screenshot(
                        os.path.join(out_dir, "web-player-%s-%s.png" % (device, scheme)))
        finally:
            driver.quit()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
