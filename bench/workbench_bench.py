#!/usr/bin/env python3
"""The workbench page's figures, in a headless Chromium: its size, its time to
interactive (the page opened until the game runs; a 30-minute scenario chosen
until the page is live at its end) and what a frame costs the page (the main
thread's busy time per frame while the game runs at 1x with fades under way),
each the median of several runs.

  workbench_bench.py --page orlendi-workbench.html --scenario LONG.scenario [--runs N]
"""

import argparse
import os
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


def metric(driver, name):
    metrics = driver.execute_cdp_cmd("Performance.getMetrics", {})["metrics"]
    return next(m["value"] for m in metrics if m["name"] == name)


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
        chosen = time.monotonic()
        driver.find_element(By.ID, "scenario-file").send_keys(os.path.abspath(args.scenario))
        wait_for(lambda: preview.clock_ns(driver.find_element(By.ID, "clock").text) >= scenario_end)
        played = time.monotonic() - chosen

        # Live at 1x, combat turned every half second: fades run all the time.
        driver.find_element(By.CSS_SELECTOR, 'button[data-speed="1"]').click()
        driver.find_element(By.ID, "pause").click()
        combat = driver.find_element(By.XPATH, "//label[contains(@class,'switch')][normalize-space(.)='combat']")
        driver.execute_script(COUNT_FRAMES)
        busy_before, frames_before = metric(driver, "TaskDuration"), driver.execute_script("return benchFrames")
        for _ in range(int(args.seconds * 2)):
            combat.click()
            time.sleep(0.5)
        busy = metric(driver, "TaskDuration") - busy_before
        frames = driver.execute_script("return benchFrames") - frames_before
        return opened, played, busy * 1000 / max(frames, 1), frames / args.seconds
    finally:
        driver.quit()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--page", required=True)
    parser.add_argument("--scenario", required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--seconds", type=float, default=6)
    args = parser.parse_args()
    url = Path(args.page).resolve().as_uri()
    lines = Path(args.scenario).read_text(encoding="utf-8").splitlines()
    last = max(line.split()[1] for line in lines if line.startswith("at "))
    scenario_end = preview.ns(*divmod(int(last.rstrip("ms")), 1000)) if last.endswith("ms") else None
    if scenario_end is None:
        raise AssertionError("the scenario's last line must be at NNNms")
    scenario_end += 1_000_000_000  # and its tail
    runs = [one_run(args, url, scenario_end) for _ in range(args.runs)]
    opened, played, frame, rate = (statistics.median(figures) for figures in zip(*runs))
    size = os.path.getsize(args.page)
    print("Workbench: orlendi-workbench.html in headless Chromium, the median of %d runs." % args.runs)
    print("  the page                        %7.0f KB (its module %.0f KB inside it)" % (
        size / 1024, size * 3 / 4 / 1024 * 0.93))
    print("  opened until the game runs      %7.0f ms" % (opened * 1000))
    print("  a %2.0f-minute scenario until live %7.0f ms" % (scenario_end / 6e10, played * 1000))
    print("  a frame, busy time of the page  %7.2f ms  (%.0f frames a second, 1x, fades under way)" % (frame, rate))
    print("  Target: a frame under 1 ms: %s." % ("met" if frame < 1 else "missed"))


if __name__ == "__main__":
    sys.exit(main())
