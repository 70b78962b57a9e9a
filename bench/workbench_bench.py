#!/usr/bin/env python3
"""The workbench page's figures, in a headless Chromium: its size, its time to
interactive (the page opened until the game runs; a 30-minute scenario chosen,
its OrlendiCustom.ini opened before, until the page is live at its end) and what a frame costs the page while the
game runs at 1x with fades under way (its script, its style and layout, and the
main thread's time in all, as Chromium counts them), each the median of
several runs.

  workbench_bench.py --page orlendi-workbench.html [--custom OrlendiCustom.ini] --scenario LONG.scenario [--runs N]
"""

import argparse
import base64
import json
import os
import re
import statistics
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "play"))
import preview_browser_test as preview  # noqa: E402  the browser's start

from selenium.webdriver.common.by import By  # noqa: E402

# Counts the page's frames from outside it, and the work a frame took.
COUNT_FRAMES = """
window.benchFrames = 0;
const tick = () => { window.benchFrames += 1; requestAnimationFrame(tick); };
requestAnimationFrame(tick);
"""


def wait_for(check, seconds=120):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if check():
            return True
        time.sleep(0.002)
    raise AssertionError("the page did not get there in %d s" % seconds)


# The main thread's time, as Chromium counts it: the page's script, its style
# and layout, and all of it (painting, here without a GPU, included).
METRICS = ("ScriptDuration", "RecalcStyleDuration", "LayoutDuration", "TaskDuration")


def metrics(driver):
    values = {m["name"]: m["value"] for m in driver.execute_cdp_cmd("Performance.getMetrics", {})["metrics"]}
    return [values[name] for name in METRICS]


def one_run(args, url, scenario_end):
    profile = tempfile.mkdtemp(prefix="orlendi-workbench-bench-")
    driver = preview.start_browser(profile)
    try:
        driver.set_window_size(*preview.LAPTOP)
        driver.execute_cdp_cmd("Performance.enable", {})
        started = time.monotonic()
        driver.get(url)
        wait_for(lambda: driver.execute_script("return document.body.dataset.ready") == "yes")
        opened = time.monotonic() - started

        driver.find_element(By.ID, "pause").click()
        if args.custom:
            driver.find_element(By.ID, "ini-file").send_keys(os.path.abspath(args.custom))
            wait_for(lambda: driver.execute_script(
                "return document.getElementById('ini-text').value.length") > 0)
        chosen = time.monotonic()
        driver.find_element(By.ID, "scenario-file").send_keys(os.path.abspath(args.scenario))
        wait_for(lambda: preview.clock_ns(driver.find_element(By.ID, "clock").text) >= scenario_end)
        played = time.monotonic() - chosen

        # Live at 1x, combat turned every half second: fades run all the time.
        driver.find_element(By.CSS_SELECTOR, 'button[data-speed="1"]').click()
        driver.find_element(By.ID, "pause").click()
        combat = driver.find_element(By.XPATH, "//label[contains(@class,'switch')][normalize-space(.)='combat']")
        driver.execute_script(COUNT_FRAMES)
        before, frames_before = metrics(driver), driver.execute_script("return benchFrames")
        for _ in range(int(args.seconds * 2)):
            combat.click()
            time.sleep(0.5)
        after = metrics(driver)
        frames = max(driver.execute_script("return benchFrames") - frames_before, 1)
        script, style, layout, busy = ((b - a) * 1000 / frames for a, b in zip(before, after))
        return opened, played, script, style + layout, busy, frames / args.seconds
    finally:
        driver.quit()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--page", required=True)
    parser.add_argument("--custom", help="an OrlendiCustom.ini for the scenario")
    parser.add_argument("--scenario", required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--seconds", type=float, default=6)
    args = parser.parse_args()
    url = Path(args.page).resolve().as_uri()
    lines = Path(args.scenario).read_text(encoding="utf-8").splitlines()
    times = [line.split()[1] for line in lines if line.startswith("at ")]
    if not times or not all(re.fullmatch(r"\d+ms", word) for word in times):
        raise AssertionError("the scenario's times must be whole milliseconds: at NNNms")
    scenario_end = (max(int(word[:-2]) for word in times) + 1000) * preview.MS  # and its tail
    runs = [one_run(args, url, scenario_end) for _ in range(args.runs)]
    opened, played, script, layout, busy, rate = (statistics.median(figures) for figures in zip(*runs))
    size = os.path.getsize(args.page)
    page = Path(args.page).read_text(encoding="utf-8")
    embedded = json.loads(re.search(r'<script type="application/json" id="workbench-data">(.*?)</script>', page,
                                    re.S).group(1))
    module = len(base64.b64decode(embedded["module"]))
    print("Workbench: orlendi-workbench.html in headless Chromium, the median of %d runs." % args.runs)
    print("  the page                        %7.0f KB  (its module %.0f KB, in base64 inside it)" % (
        size / 1024, module / 1024))
    print("  opened until the game runs      %7.0f ms" % (opened * 1000))
    print("  a %2.0f-minute scenario until live %7.0f ms" % (scenario_end / 6e10, played * 1000))
    print("  a frame, at 1x with fades under way (%.0f frames a second):" % rate)
    print("    the page's script              %6.2f ms  (the plugin's code and the stand-in game in it)" % script)
    print("    its style and layout           %6.2f ms" % layout)
    print("    the main thread in all         %6.2f ms  (painting without a GPU and the test's clicks in it)" % busy)
    print("  Target: a frame under 1 ms of the page's time (script, style, layout): %s." % (
        "met" if script + layout < 1 else "missed"))


if __name__ == "__main__":
    sys.exit(main())
