#!/usr/bin/env python3
"""The workbench's page in a real headless Chromium, driven by Selenium.

Plays the game's side by hand as a player would: opens a custom file with a
mistake (the check's finding must stand at its line), starts a game from a
short scenario, then pauses, sets a control and lets the page's clock run, at
each step: combat on and off, a drop of the health slider, a menu that hides
everything, the peek key held on the keyboard, the toggle key pressed with the
mouse. At each pause it reads what the browser shows of every element: its
opacity, its word, state, cause and since. Then it takes the play as the page
gives it (a scenario) and plays that through orlendi-play on the real DLL
under Wine: every element's row at each pause must be the DLL timeline's line
in force then (its time within one frame, 16 ms), and its opacity the alpha
the DLL had written by then. Also: a file dropped on the page (Notepad's
UTF-16) is read as the game's reader reads it, the edited file downloads as
edited and in its encoding,
nothing is asked of the network, nothing is on the console, and the screen,
its controls and every element's row are in view on a laptop's 1366x768.

  workbench_browser_test.py --page orlendi-workbench.html --custom FILE.ini --shipped Orlendi.ini
      --dll Orlendi.dll --play-exe orlendi-play.exe --wine WINE --wineprefix PREFIX [--screenshot PNG]
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import traceback
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "play"))
import preview_browser_test as preview  # noqa: E402  the timeline's reading and the browser's start

from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402

MS = preview.MS
FRAME = 16 * MS
OPACITY_TOLERANCE = preview.OPACITY_TOLERANCE

READ = """
const opacities = {}, rows = {};
for (const shape of document.querySelectorAll('.screen .shape'))
  opacities[shape.dataset.element] = Number(getComputedStyle(shape).opacity);
for (const row of document.querySelectorAll('#causes .row')) {
  const text = (name) => row.querySelector('.' + name).textContent;
  rows[row.dataset.element] = {word: text('word'), state: text('state'), cause: text('cause'), note: text('note'),
                               since: text('since'), moving: row.classList.contains('moving')};
}
return {clock: document.getElementById('clock').textContent, opacities, rows,
        paused: document.getElementById('pause').getAttribute('aria-pressed'),
        game: document.getElementById('game-state').textContent};
"""


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Page:
    def __init__(self, driver):
        self.driver = driver

    def by(self, selector):
        return self.driver.find_element(By.CSS_SELECTOR, selector)

    def read(self):
        return self.driver.execute_script(READ)

    def now(self):
        return preview.clock_ns(self.read()["clock"])

    def pause(self):
        if self.by("#pause").get_attribute("aria-pressed") != "true":
            self.by("#pause").click()

    def step(self, frames):
        """Steps the paused page's clock one frame (16 ms) at a time; what it shows then."""
        until = self.now() + frames * FRAME
        for _ in range(frames):
            self.by("#step").click()
        deadline = time.monotonic() + 10
        while self.now() < until and time.monotonic() < deadline:
            time.sleep(0.02)
        time.sleep(0.05)
        return self.read()

    def run_for(self, seconds, speed="4"):
        """Lets the page's clock run about this long of game time at a speed, then pauses."""
        self.by('button[data-speed="%s"]' % speed).click()
        start = self.now()
        self.by("#pause").click()
        deadline = time.monotonic() + 30
        while self.now() < start + seconds * 1e9 and time.monotonic() < deadline:
            time.sleep(0.05)
        self.pause()
        time.sleep(0.1)  # a frame to show the pause's moment
        return self.read()

    def switch(self, word):
        return self.driver.find_element(By.XPATH, "//label[contains(@class,'switch')][normalize-space(.)='%s']" % word)


def main():
    parser = argparse.ArgumentParser()
    for name in ("page", "custom", "shipped", "dll", "play-exe", "wine", "wineprefix"):
        parser.add_argument("--" + name, required=True)
    parser.add_argument("--screenshot")
    args = parser.parse_args()

    html = Path(args.page).read_text(encoding="utf-8")
    url = Path(args.page).resolve().as_uri()
    work = tempfile.mkdtemp(prefix="orlendi-workbench-")
    downloads = os.path.join(work, "downloads")
    os.makedirs(downloads)
    prelude = os.path.join(work, "prelude.scenario")
    Path(prelude).write_text("load\nwait 11s\n", encoding="utf-8")
    broken = os.path.join(work, "broken.scenario")
    Path(broken).write_text("load\ncombat of\n", encoding="utf-8")
    started = time.monotonic()
    driver = preview.start_browser(os.path.join(work, "profile"))
    checks = preview.Checks()
    page = Page(driver)
    pauses = []  # (what was done, what the page showed after)
    try:
        driver.set_window_size(*preview.LAPTOP)
        driver.execute_cdp_cmd("Page.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
        driver.get(url)
        deadline = time.monotonic() + 20
        while driver.execute_script("return document.body.dataset.ready") != "yes":
            if time.monotonic() > deadline:
                raise AssertionError("the page did not start")
            time.sleep(0.05)

        def the_finding_stands_at_its_line():
            page.pause()
            page.by("#tab-settings").click()
            page.by("#ini-file").send_keys(os.path.abspath(args.custom))
            time.sleep(0.3)
            lines = Path(args.custom).read_text(encoding="utf-8").split("\n")
            wrong = 1 + next(at for at, line in enumerate(lines) if line.endswith("%"))
            marks = {m.get_attribute("data-line"): m.get_attribute("title")
                     for m in driver.find_elements(By.CSS_SELECTOR, ".line-mark")}
            assert str(wrong) in marks and "percent sign" in marks[str(wrong)], marks
            listed = driver.find_elements(By.CSS_SELECTOR,
                                          '#findings li[data-file="OrlendiCustom.ini"][data-line="%d"]' % wrong)
            assert listed and "fShowBelowHealthPercent" in listed[0].text, [e.text for e in listed]
            number = driver.find_elements(By.CSS_SELECTOR, "#gutter span")[wrong - 1]
            assert number.get_attribute("class") == "finding", number.get_attribute("class")

        def a_scenario_that_does_not_parse_says_why():
            before = page.read()["clock"]
            page.by("#scenario-file").send_keys(broken)
            time.sleep(0.5)
            said = page.by("#command-error").text
            assert said == "broken.scenario:2: expected \"on\" or \"off\" after \"combat\", found \"of\"", said
            assert page.read()["clock"] == before, "the game did not stay as it was"

        def a_scenario_plays_to_its_end():
            page.by("#scenario-file").send_keys(prelude)
            time.sleep(0.5)
            shown = page.read()
            assert shown["clock"] == "12.000s" and shown["paused"] == "true", shown
            page.by("#tab-game").click()

        def the_player_plays():
            page.switch("combat").click()
            pauses.append(("combat on", page.run_for(0.6)))
            Select = __import__("selenium.webdriver.support.select", fromlist=["Select"]).Select
            Select(page.by("#menu-choice")).select_by_value("InventoryMenu")
            page.by("#menu-open").click()
            # The rules show again what combat shows a few frames later: step frame by frame.
            pauses.append(("menu open InventoryMenu", page.step(3)))
            page.by('#open-menus button[title="close InventoryMenu"]').click()
            pauses.append(("menu close InventoryMenu", page.run_for(1.0)))
            page.switch("combat").click()
            pauses.append(("combat off", page.run_for(2.6)))
            # The slider let go at 60: the game drops the health there at once.
            driver.execute_script("""const slider = document.getElementById('value-health');
                                     slider.value = '60'; slider.dispatchEvent(new Event('input', {bubbles: true}));""")
            pauses.append(("health 60", page.run_for(0.5)))
            page.by("body").click()
            ActionChains(driver).key_down(Keys.DELETE).perform()
            pauses.append(("peek key held", page.run_for(0.6)))
            ActionChains(driver).key_up(Keys.DELETE).perform()
            pauses.append(("peek key let go", page.run_for(1.0)))
            # The toggle key held with the mouse while the game runs: a short press.
            toggle = driver.find_element(By.XPATH, "//button[contains(@class,'key')][starts-with(.,'iHUDToggle')]")
            page.by('button[data-speed="1"]').click()
            page.by("#pause").click()
            ActionChains(driver).click_and_hold(toggle).perform()
            time.sleep(0.25)
            ActionChains(driver).release(toggle).perform()
            page.pause()
            pauses.append(("toggle key pressed", page.run_for(1.0)))

        checks.run("the check's finding stands at its line", the_finding_stands_at_its_line)
        checks.run("a scenario that does not parse says why and changes nothing", a_scenario_that_does_not_parse_says_why)
        checks.run("a scenario plays to its end, then the page goes on live", a_scenario_plays_to_its_end)
        checks.run("the player plays the game's side", the_player_plays)

        page.by("#save-scenario").click()
        played = os.path.join(downloads, "workbench.scenario")
        waited = time.monotonic() + 10
        while not os.path.exists(played) and time.monotonic() < waited:
            time.sleep(0.05)
        dll = play_through_the_dll(args, played, work) if os.path.exists(played) else None

        def each_pause_is_the_dlls_timeline():
            assert dll is not None, "the page gave no scenario of the play"
            lines_of, data = dll
            wrong = []
            for done, shown in pauses:
                at = preview.clock_ns(shown["clock"])
                for name, lines in lines_of.items():
                    line = [entry for entry in lines if entry["time"] <= at][-1]
                    row = shown["rows"][name]
                    expected_since = "" if line is lines[0] else "since %d.%03ds" % divmod(line["time"] // MS, 1000)
                    since = re.fullmatch(r"since (\d+)\.(\d{3})s", row["since"])
                    same_time = (row["since"] == expected_since if not since
                                 else abs(preview.ns(*since.groups()) - line["time"]) <= FRAME)
                    expected = {"word": line["word"], "state": "at the start" if line is lines[0] else line["state"],
                                "cause": "(" + line["cause"] + ")" if line["cause"] else ""}
                    # A fade over by then has its note: the same levels, arrived at the same moment.
                    arrived = re.search(r"arrived (\d+)\.(\d{3})s$", line["note"])
                    if arrived and preview.ns(*arrived.groups()) <= at:
                        expected["note"] = line["note"]
                    if not same_time or any(row[key] != value for key, value in expected.items()):
                        wrong.append((done, shown["clock"], name, row, line))
                    alpha = preview.rendered(preview.written_at(data[name], at))
                    if abs(shown["opacities"][name] - alpha) > OPACITY_TOLERANCE:
                        wrong.append((done, shown["clock"], name, "opacity", shown["opacities"][name], alpha))
            assert not wrong, wrong[:4]

        def each_step_did_what_the_player_meant():
            shown = dict(pauses)
            in_combat = [name for name, row in shown["combat on"]["rows"].items() if row["state"] == "combat"]
            assert in_combat and all(shown["combat on"]["opacities"][name] == 1 for name in in_combat), in_combat
            revealed = shown["health 60"]["rows"]["BottomLeftGroup"]
            assert "health changed" in revealed["state"] and shown["health 60"]["opacities"]["BottomLeftGroup"] > 0, \
                revealed
            # The menu hides what combat showed, at once: no fade.
            hidden = shown["menu open InventoryMenu"]
            by_menu = [name for name, row in hidden["rows"].items()
                       if "InventoryMenu hides all" in row["state"] + row["cause"]]
            assert "TopCenterGroup" in by_menu, hidden["rows"]
            assert all(hidden["opacities"][name] == 0 and hidden["rows"][name]["note"] == "" for name in by_menu), \
                hidden["rows"]
            peeked = shown["peek key held"]
            assert all(opacity == 1 for opacity in peeked["opacities"].values()), peeked["opacities"]
            assert all("peek key 0x2E held" in row["state"] for row in peeked["rows"].values()), peeked["rows"]
            by_hand = shown["toggle key pressed"]["rows"]
            assert any("toggle key 0x24" in row["cause"] for row in by_hand.values()), by_hand

        def a_dropped_file_is_read_as_the_game_reads_it():
            # Notepad's "Unicode": UTF-16 LE with its mark, CR LF line ends.
            driver.execute_script("""
                const text = '\\ufeff[Global]\\r\\niHUDToggle=45\\r\\n';
                const bytes = new Uint8Array(text.length * 2);
                for (let at = 0; at < text.length; ++at) {
                  bytes[2 * at] = text.charCodeAt(at) & 0xFF;
                  bytes[2 * at + 1] = text.charCodeAt(at) >> 8;
                }
                const dropped = new DataTransfer();
                dropped.items.add(new File([bytes], 'OrlendiCustom.ini'));
                document.body.dispatchEvent(new DragEvent('drop', {dataTransfer: dropped, bubbles: true}));""")
            time.sleep(0.5)
            assert page.by("#file-state").text == "utf-16le", page.by("#file-state").text
            marks = {m.get_attribute("data-line"): m.get_attribute("title")
                     for m in driver.find_elements(By.CSS_SELECTOR, ".line-mark")}
            assert "hexadecimal" in marks.get("2", ""), marks

        def the_download_holds_what_was_edited():
            page.by("#tab-settings").click()
            page.by('button[data-file="OrlendiCustom"]').click()
            editor = page.by("#ini-text")
            editor.send_keys(Keys.CONTROL, Keys.END)
            editor.send_keys("[CenterGroup]\ntFadeIn=0\n")
            time.sleep(0.3)
            text = driver.execute_script("return document.getElementById('ini-text').value").replace("\n", "\r\n")
            page.by("#download").click()
            saved = os.path.join(downloads, "OrlendiCustom.ini")
            waited = time.monotonic() + 10
            while not os.path.exists(saved) and time.monotonic() < waited:
                time.sleep(0.05)
            # Saved as it was written: UTF-16 LE after its mark, each line ended as before.
            assert Path(saved).read_bytes() == b"\xff\xfe" + text.encode("utf-16-le"), (Path(saved).read_bytes(), text)
            assert text.startswith("[Global]\r\niHUDToggle=45\r\n") and text.endswith("tFadeIn=0\r\n"), repr(text)

        def it_fits_a_laptop_screen():
            page.by("#tab-game").click()
            height = driver.execute_script("return window.innerHeight")
            width = driver.execute_script("return window.innerWidth")
            for selector in ["#screen", "#pause", "#causes", "#flags"]:
                box = driver.execute_script("return arguments[0].getBoundingClientRect().toJSON()", page.by(selector))
                assert box["top"] >= 0 and box["left"] >= 0 and box["right"] <= width, (selector, box)
                if selector != "#flags":
                    assert box["bottom"] <= height, (selector, box, height)

        def nothing_outside_the_page():
            # The downloads are the page's own files (blob:, data:).
            preview.assert_nothing_outside(driver, url, html, also_made=("blob:", "data:"))

        def nothing_on_the_console():
            logged = driver.get_log("browser")
            assert not logged, logged

        checks.run("each pause shows what the DLL's timeline shows then", each_pause_is_the_dlls_timeline)
        checks.run("each step did what the player meant", each_step_did_what_the_player_meant)
        checks.run("a dropped file is read as the game's reader reads it", a_dropped_file_is_read_as_the_game_reads_it)
        checks.run("the download holds what was edited", the_download_holds_what_was_edited)
        checks.run("it fits a laptop's screen", it_fits_a_laptop_screen)
        checks.run("it asks for nothing outside the page", nothing_outside_the_page)
        checks.run("nothing on the console", nothing_on_the_console)
        if args.screenshot:
            page.by("#tab-game").click()
            driver.execute_script("document.activeElement.blur()")
            driver.save_screenshot(args.screenshot)
            print("screenshot  " + args.screenshot)
    finally:
        driver.quit()
        shutil.rmtree(work, ignore_errors=True)
    print("workbench in the browser: %.1f s" % (time.monotonic() - started))
    print("%d passed, %d failed" % (checks.passed, checks.failed))
    return 0 if checks.failed == 0 else 1


def play_through_the_dll(args, scenario, work):
    """The page's play through orlendi-play on the DLL: each element's lines, and its writes."""
    game = os.path.join(work, "game")
    plugins = os.path.join(game, "Data", "Kelvar", "Plugins")
    os.makedirs(plugins)
    shutil.copy(args.dll, plugins)
    shutil.copy(args.shipped, os.path.join(plugins, "Orlendi.ini"))
    shutil.copy(args.custom, os.path.join(plugins, "OrlendiCustom.ini"))
    page = os.path.join(work, "dll.html")
    env = dict(os.environ, WINEPREFIX=os.path.abspath(args.wineprefix), WINEDEBUG="-all")
    done = subprocess.run([args.wine, args.play_exe, "--game", windows_path(game), "--html", windows_path(page),
                           windows_path(scenario)], env=env, capture_output=True, text=True, timeout=120)
    if done.returncode != 0:
        raise AssertionError("orlendi-play gave %d: %s" % (done.returncode, done.stderr))
    lines_of, _, _ = preview.parse_timeline(done.stdout)
    _, data = preview.page_data(page)
    return lines_of, {element["name"]: element for element in data["elements"]}


if __name__ == "__main__":
    sys.exit(main())
