#!/usr/bin/python3
"""Publishes a game with each of the given web builds and times its page in
headless Chromium, opened from file:// to its first prompt, on a desktop
(1280x800) and an emulated phone (390x844 at 3x, touch, CPU 4x slower).

Usage: web_first_prompt.py GAME RUNS WEB_DIR... < /dev/null

Prints per build the page's size (and gzipped) and the median, least and
greatest time to the first prompt (the page's body.dataset.firstPrompt,
nothing saved). The builds take turns, so a busy machine slows them alike.
"""
import gzip
import os
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import browser_test as bt  # noqa: E402

DEVICES = {
    "desktop": None,
    "phone": {"width": 390, "height": 844, "deviceScaleFactor": 3, "mobile": True},
}


def emulate(driver, device):
    metrics = DEVICES[device]
    if metrics:
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", metrics)
        driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                               {"enabled": True, "maxTouchPoints": 5})
        driver.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": 4})
    else:
        driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
        driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": False})
        driver.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": 1})


def main(args):
    game, runs, builds = os.path.abspath(args[0]), int(args[1]), args[2:]
    with tempfile.TemporaryDirectory() as work:
        pages = []
        for number, build in enumerate(builds):
            html = os.path.join(work, "page%d.html" % number)
            subprocess.run([os.path.join(build, "thicket-publish"), game, "-o", html],
                           check=True, stdin=subprocess.DEVNULL)
            with open(html, "rb") as f:
                data = f.read()
            pages.append(html)
            print("%s: %d bytes (%d gzipped)" % (build, len(data), len(gzip.compress(data, 9))))
        driver = bt.start_browser(os.path.join(work, "profile"))
        driver.set_window_size(1280, 800)
        try:
            for device in DEVICES:
                emulate(driver, device)
                times = [[] for _ in builds]
                for _ in range(runs):
                    for number, html in enumerate(pages):
                        bt.open_page(driver, html)
                        bt.wait_waiting(driver, "the first prompt")
                        times[number].append(driver.execute_script(
                            "return Number(document.body.dataset.firstPrompt);"))
                for build, found in zip(builds, times):
                    print("%s, %s: first prompt after %.2f s (%.2f to %.2f s, %d runs)" % (
                        build, device, statistics.median(found) / 1000, min(found) / 1000,
                        max(found) / 1000, runs))
        finally:
            driver.quit()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
