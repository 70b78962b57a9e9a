#!/usr/bin/env python3
"""The example's preview page in a real headless Chromium, driven by Selenium.

Loads the page orlendi-play wrote, seeks with its scrubber and its keys, plays
it, and reads back what the browser renders: each element's opacity against
the text timeline orlendi-play printed in the same run (its settled levels, its
causes, its events) and against every write the page carries, as a step at
each write. Also: no request beyond the page itself, nothing on the console,
everything in view on a laptop's 1366x768, and a screenshot of one moment.

  preview_browser_test.py --page PAGE.html --timeline TIMELINE.txt [--screenshot PNG] [--named-folder DIR]

DIR: a folder whose name holds letters beyond ASCII, where orlendi-play played
"José's fight.scenario" in the game folder Tavorin into chart.svg and page.html:
the chart must parse as XML and the page must show both names as they are.

Chromium and its driver are found on PATH or through ORLENDI_CHROMIUM and
ORLENDI_CHROMEDRIVER (scripts/setup.sh installs Debian's chromium,
chromium-driver and python3-selenium).
"""

import argparse
import json
import os
import re
import shutil
import sys
import tempfile
import time
import traceback
import xml.etree.ElementTree as ElementTree
from pathlib import Path

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
except ImportError:
    print("preview test: Selenium is missing (bash scripts/setup.sh installs python3-selenium; "
          "run this with the system's python3)", file=sys.stderr)
    sys.exit(1)

MS = 1_000_000  # ns
# Chromium keeps an opacity as a float and shows six digits of it.
OPACITY_TOLERANCE = 1e-4
# The text timeline gives a level with three digits.
TEXT_TOLERANCE = 5e-4
LAPTOP = (1366, 768)


# --- the text timeline ------------------------------------------------------

CHANGE_LINE = re.compile(r"^ {4}\s*(\d+)\.(\d{3})s  (\S+ \(\S+\)|at \S+)\s+(.*)$")
EVENT_LINE = re.compile(r"^ {4}\s*(\d+)\.(\d{3})s  (?:line (\d+)\s+|\s{9} )(.*)$")


def ns(seconds, millis):
    return int(seconds) * 1000 * MS + int(millis) * MS


def level_of(word):
    """The level a line's word writes: "shown (0.9)", "hidden (0)", "at 0.5"; None for a line that
    writes nothing ("lingers (1)", "stays (0)")."""
    written = re.fullmatch(r"(?:shown|hidden) \((\S+)\)|at (\S+)", word)
    if not written:
        return None
    return float(written.group(1) or written.group(2))


def parse_timeline(text):
    """Per element its lines (time, word, state, cause, note) in order; the events, each with its
    kind (an event, a sound, a report box); the end."""
    elements, events = {}, []
    section, current = None, None
    end = None
    for line in text.splitlines():
        heading = re.match(r"^Orlendi play: .*, 0\.000s to (\d+)\.(\d{3})s(?:, Orlendi\.dll .*)?$", line)
        if heading:
            end = ns(*heading.groups())
        if line.startswith("HUD elements"):
            section = "elements"
            continue
        if line == "Scenario events":
            section = "events"
            continue
        if line in ("Report boxes", "UI sounds"):
            section = "boxes" if line == "Report boxes" else "sounds"
            continue
        if line.startswith("Note:"):
            section = None
            continue
        if section == "elements":
            name = re.match(r"^  (\w+)$", line)
            if name:
                current = elements.setdefault(name.group(1), [])
                continue
            change = CHANGE_LINE.match(line)
            if change and current is not None:
                seconds, millis, word, rest = change.groups()
                note = ""
                if rest.endswith("]") and "  [fade " in rest:
                    rest, note = rest.rsplit("  [", 1)
                    note = note[:-1]
                state, cause = rest, ""
                if "  (" in rest:
                    state, cause = rest.split("  (", 1)
                    cause = cause[:-1]
                current.append({"time": ns(seconds, millis), "word": word, "state": state,
                                "cause": cause, "note": note})
        elif section == "events":
            event = EVENT_LINE.match(line)
            if event:
                seconds, millis, number, text_ = event.groups()
                events.append({"time": ns(seconds, millis), "line": int(number or 0), "text": text_,
                               "kind": "event"})
        elif section in ("boxes", "sounds"):
            other = re.match(r"^ {4}\s*(\d+)\.(\d{3})s  (.*)$", line)
            if other:
                events.append({"time": ns(*other.groups()[:2]), "line": 0, "text": other.group(3),
                               "kind": "box" if section == "boxes" else "sound"})
    events.sort(key=lambda event: event["time"])
    return elements, events, end


def settled_levels(lines, end):
    """(from, to, level): where the text timeline says what the game holds,
    from a write at once or a fade's last step up to the next write."""
    spans = []
    level, since = level_of(lines[0]["word"]), 0
    writers = [line for line in lines[1:] if level_of(line["word"]) is not None]
    for line in writers:
        spans.append((since, line["time"], level))
        note = re.match(r"fade \S+ to (\S+), (?:arrived (\d+)\.(\d{3})s|cut short at (\d+)\.(\d{3})s at (\S+))$",
                        line["note"])
        if line["note"] and not note:
            raise AssertionError("unreadable fade note: " + line["note"])
        if not note:
            level, since = level_of(line["word"]), line["time"]
        elif note.group(2) is not None:
            level, since = float(note.group(1)), ns(note.group(2), note.group(3))
        else:
            level, since = float(note.group(6)), ns(note.group(4), note.group(5))
    spans.append((since, end + MS, level))
    return [(a, b, v) for a, b, v in spans if b > a]


# --- the page -----------------------------------------------------------------

SEEK_AND_READ = """
const times = arguments[0];
const scrubber = document.getElementById('scrubber');
const shapes = [...document.querySelectorAll('.screen .shape')];
const out = [];
for (const ms of times) {
  scrubber.value = String(ms);
  scrubber.dispatchEvent(new Event('input', {bubbles: true}));
  const opacities = {};
  for (const shape of shapes) opacities[shape.dataset.element] = Number(getComputedStyle(shape).opacity);
  const rows = {};
  for (const row of document.querySelectorAll('#causes .row')) {
    const text = (name) => row.querySelector('.' + name).textContent;
    rows[row.dataset.element] = {word: text('word'), state: text('state'), cause: text('cause'),
                                 note: text('note'), since: text('since'), alpha: text('alpha').trim()};
  }
  out.push({ms, clock: document.getElementById('clock').textContent, opacities, rows,
            lastEvent: document.querySelector('#last-event .text').textContent});
}
return out;
"""

# What the screenshot shows, in words: the clock, the last event, and per
# element its shape's opacity and whether it is drawn, and its row.
SHOWS = """
const lines = ['clock ' + document.getElementById('clock').textContent + ' / ' + document.getElementById('end').textContent,
               'last event ' + document.querySelector('#last-event').textContent];
for (const row of document.querySelectorAll('#causes .row')) {
  const shape = document.querySelector('.screen .shape[data-element="' + row.dataset.element + '"]');
  const style = getComputedStyle(shape);
  lines.push(row.dataset.element + ': opacity ' + Number(style.opacity).toFixed(3) + ', ' + style.visibility +
             ' | ' + row.querySelector('.what').textContent + ' | ' + row.querySelector('.why').textContent +
             ' | ' + [...row.classList].filter((c) => c !== 'row').join(' '));
}
return lines.join('\\n') + '\\n';
"""

READ_NOW = """
const opacities = {};
for (const shape of document.querySelectorAll('.screen .shape'))
  opacities[shape.dataset.element] = Number(getComputedStyle(shape).opacity);
return {clock: document.getElementById('clock').textContent, opacities,
        playing: document.getElementById('play').getAttribute('aria-pressed'),
        speed: document.querySelector('button[data-speed][aria-pressed=true]').dataset.speed,
        lastEvent: document.querySelector('#last-event .text').textContent,
        active: document.activeElement.id || document.activeElement.tagName};
"""


def clock_ns(text):
    match = re.fullmatch(r"(\d+)\.(\d{3})s", text)
    if not match:
        raise AssertionError("the clock shows " + repr(text))
    return ns(*match.groups())


def page_data(path):
    html = Path(path).read_text(encoding="utf-8")
    match = re.search(r'<script type="application/json" id="play-data">(.*?)</script>', html, re.S)
    if not match:
        raise AssertionError("the page carries no play data")
    return html, json.loads(match.group(1))


def written_at(element, t):
    value = element["initial"]
    for write_time, alpha in element["writes"]:
        if write_time > t:
            break
        value = alpha
    return value


def rendered(alpha):
    return 0.0 if alpha is None else min(1.0, max(0.0, alpha))


def find_program(setting, names):
    if os.environ.get(setting):
        return os.environ[setting]
    for name in names:
        found = shutil.which(name)
        if found:
            return found
    raise AssertionError("none of %s on PATH (bash scripts/setup.sh installs it; or set %s)"
                         % (", ".join(names), setting))


def start_browser(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = find_program("ORLENDI_CHROMIUM", ["chromium", "chromium-browser", "google-chrome"])
    # A closed network: no background fetches, no first-run pages, a fresh profile.
    for flag in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--user-data-dir=" + profile, "--window-size=%d,%d" % LAPTOP, "--hide-scrollbars"]:
        options.add_argument(flag)
    # Chromium refuses to start as root with its sandbox on; users never run it so.
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
    service = Service(executable_path=find_program("ORLENDI_CHROMEDRIVER", ["chromedriver"]))
    return webdriver.Chrome(service=service, options=options)


def assert_nothing_outside(driver, url, html, also_made=()):
    """The page at `url` asks for nothing beyond itself (and what it makes
    itself: the schemes in `also_made`), nothing outside the browser is asked
    for, and its text names no address and loads nothing."""
    assert driver.execute_script("return performance.getEntriesByType('resource').length") == 0
    by_page, outside = set(), set()
    for entry in driver.get_log("performance"):
        message = json.loads(entry["message"])["message"]
        if message.get("method") != "Network.requestWillBeSent":
            continue
        request = message["params"]["request"]["url"]
        if message["params"].get("documentURL") == url and not request.startswith(tuple(also_made)):
            by_page.add(request)
        if not request.startswith(("file:", "chrome:", "data:", "about:") + tuple(also_made)):
            outside.add(request)
    # The page itself is the one request its document makes; the browser's
    # own pages (chrome:) may load theirs.
    assert by_page == {url}, by_page
    assert not outside, outside
    for word in ("http:", "https:", "//www.", "src=", "href=", "url(", "@import", "<link", "<img", "<iframe",
                 "fetch(", "XMLHttpRequest", "WebSocket"):
        assert word not in html, word


class Checks:
    def __init__(self):
        self.passed, self.failed = 0, 0

    def run(self, name, check):
        try:
            check()
        except Exception:  # each check on its own: one failure does not hide the others
            self.failed += 1
            print("FAILED  " + name)
            traceback.print_exc(file=sys.stdout)
        else:
            self.passed += 1
            print("passed  " + name)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--page", required=True)
    parser.add_argument("--timeline", required=True)
    parser.add_argument("--screenshot")
    parser.add_argument("--named-folder")
    parser.add_argument("--readme-screenshot", help="the README's screenshot, whose .shows.txt beside it must be "
                                                   "what the page shows now at its moment")
    parser.add_argument("--long-page")
    parser.add_argument("--long-timeline")
    args = parser.parse_args()

    html, data = page_data(args.page)
    lines_of, events, end = parse_timeline(Path(args.timeline).read_text(encoding="utf-8"))
    if not lines_of or not events or end is None:
        raise AssertionError("the text timeline has no elements, events or end: " + args.timeline)
    elements = {element["name"]: element for element in data["elements"]}
    url = Path(args.page).resolve().as_uri()
    started = time.monotonic()
    profile = tempfile.mkdtemp(prefix="orlendi-preview-")
    driver = start_browser(profile)
    checks = Checks()
    try:
        driver.set_window_size(*LAPTOP)
        driver.get(url)
        body = driver.find_element(By.TAG_NAME, "body")

        def keys(*pressed):
            ActionChains(driver).send_keys(*pressed).perform()

        def seek_and_read(times_ms):
            found = []
            for at in range(0, len(times_ms), 500):
                found += driver.execute_script(SEEK_AND_READ, times_ms[at:at + 500])
            return found

        def the_elements_are_the_timelines():
            shown = [e.get_attribute("data-element") for e in driver.find_elements(By.CSS_SELECTOR, "#causes .row")]
            assert shown == list(lines_of), (shown, list(lines_of))
            drawn = sorted(e.get_attribute("data-element")
                           for e in driver.find_elements(By.CSS_SELECTOR, ".screen .shape"))
            assert drawn == sorted(lines_of), drawn
            assert list(elements) == list(lines_of), list(elements)
            assert data["end"] == end, (data["end"], end)

        def it_fits_a_laptop_screen():
            # At a quiet moment and at the busiest, with the longest causes.
            for moment in (0, 14_032, 50_336, 68_140):
                driver.execute_script(SEEK_AND_READ, [moment])
                fits_at(moment)

        def fits_at(moment):
            layout = driver.execute_script("""
                const box = (selector) => { const r = document.querySelector(selector).getBoundingClientRect();
                                            return [r.left, r.top, r.right, r.bottom]; };
                const shapes = {};
                for (const s of document.querySelectorAll('.screen .shape')) {
                  const r = s.getBoundingClientRect();
                  shapes[s.dataset.element] = [r.left, r.top, r.right, r.bottom];
                }
                return {width: innerWidth, height: innerHeight, scrollWidth: document.documentElement.scrollWidth,
                        scrollHeight: document.documentElement.scrollHeight, screen: box('#screen'),
                        controls: box('.controls'), table: box('#causes'), shapes,
                        smallest: Math.min(...[...document.querySelectorAll('body *')]
                          .filter((e) => e.childNodes.length && [...e.childNodes].some((n) => n.nodeType === 3 &&
                                         n.nodeValue.trim()))
                          .map((e) => parseFloat(getComputedStyle(e).fontSize)))};
            """)
            assert layout["scrollWidth"] <= layout["width"], (moment, layout)
            assert layout["scrollHeight"] <= layout["height"], (moment, layout)
            for part in ("screen", "controls", "table"):
                left, top, right, bottom = layout[part]
                assert left >= 0 and top >= 0 and right <= layout["width"] and bottom <= layout["height"], \
                    (moment, part, layout[part], layout["width"], layout["height"])
            left, top, right, bottom = layout["screen"]
            assert abs((right - left) / (bottom - top) - 16 / 9) < 0.01, layout["screen"]
            assert right - left >= 700, layout["screen"]
            assert layout["smallest"] >= 11, layout["smallest"]
            # Where the game has them: the compass top centre, health bottom left, the meters right.
            def centre(name):
                l, t, r, b = layout["shapes"][name]
                return ((l + r) / 2 - left) / (right - left), ((t + b) / 2 - top) / (bottom - top)
            for name, (x0, x1, y0, y1) in {"TopCenterGroup": (0.4, 0.6, 0, 0.12),
                                           "BottomLeftGroup": (0, 0.35, 0.75, 1),
                                           "RightMeters": (0.65, 1, 0.6, 1),
                                           "CenterGroup": (0.45, 0.55, 0.45, 0.55),
                                           "HitAndKillIndicator": (0.45, 0.55, 0.4, 0.6)}.items():
                x, y = centre(name)
                assert x0 <= x <= x1 and y0 <= y <= y1, (name, x, y)
            for name, (l, t, r, b) in layout["shapes"].items():
                assert l >= left - 1 and r <= right + 1 and t >= top - 1 and b <= bottom + 1, name

        def settled_levels_are_the_timelines():
            probes = []  # (ms, element, level, why)
            for name, lines in lines_of.items():
                for start, stop, level in settled_levels(lines, end):
                    for at in {start, (start + stop) // 2 // MS * MS, stop - MS}:
                        if start <= at < stop and at <= end:
                            probes.append((at // MS, name, level, "settled from %d ms" % (start // MS)))
            assert len(probes) > 100, len(probes)
            read = {r["ms"]: r for r in seek_and_read(sorted({p[0] for p in probes}))}
            wrong = [(ms, name, read[ms]["opacities"][name], level, why) for ms, name, level, why in probes
                     if abs(read[ms]["opacities"][name] - level) > TEXT_TOLERANCE]
            assert not wrong, wrong[:10]

        def each_write_is_a_step():
            probes = []  # (ms, element, expected)
            steps_between = 0
            for name, element in elements.items():
                previous, previous_time = element["initial"], 0
                for write_time, alpha in element["writes"]:
                    assert write_time % MS == 0, (name, write_time)
                    probes.append((write_time // MS, name, alpha))
                    if write_time - MS >= 0:
                        probes.append((write_time // MS - 1, name, previous))
                    middle = (previous_time + write_time) // 2 // MS
                    if previous_time // MS < middle < write_time // MS:
                        probes.append((middle, name, previous))
                        if previous is not None and alpha is not None and abs(alpha - previous) > 0.01:
                            steps_between += 1
                    previous, previous_time = alpha, write_time
            # The fades' steps are there to be seen between: a curve would sit between two writes.
            assert steps_between > 100, steps_between
            read = {r["ms"]: r for r in seek_and_read(sorted({p[0] for p in probes}))}
            wrong = [(ms, name, read[ms]["opacities"][name], rendered(alpha)) for ms, name, alpha in probes
                     if abs(read[ms]["opacities"][name] - rendered(alpha)) > OPACITY_TOLERANCE]
            assert not wrong, wrong[:10]
            for ms in read:
                assert clock_ns(read[ms]["clock"]) == ms * MS, read[ms]["clock"]

        def the_causes_are_the_timelines():
            probes = []  # (ms, element, expected row)
            for name, lines in lines_of.items():
                for at, line in enumerate(lines):
                    following = lines[at + 1]["time"] if at + 1 < len(lines) else end + MS
                    first = at == 0
                    expected = {"word": line["word"], "state": line["state"],
                                "cause": "(" + line["cause"] + ")" if line["cause"] else "",
                                "note": line["note"],
                                "since": "" if first else "since %d.%03ds" % divmod(line["time"] // MS, 1000)}
                    if first:
                        expected["state"] = "at the start"
                    for time_ in {line["time"], (line["time"] + following) // 2 // MS * MS, following - MS}:
                        if line["time"] <= time_ < following and time_ <= end:
                            probes.append((time_ // MS, name, expected))
            read = {r["ms"]: r for r in seek_and_read(sorted({p[0] for p in probes}))}
            wrong = []
            for ms, name, expected in probes:
                row = {key: read[ms]["rows"][name][key] for key in expected}
                if row != expected:
                    wrong.append((ms, name, row, expected))
            assert not wrong, wrong[:5]

        def the_arrows_step_from_mark_to_mark():
            body.click()
            keys(Keys.HOME)
            stops = sorted({event["time"] for event in events if event["time"] > 0})
            for stop in stops:
                keys(Keys.ARROW_RIGHT)
                now = driver.execute_script(READ_NOW)
                assert clock_ns(now["clock"]) == stop, (now["clock"], stop)
                last = max(e["time"] for e in events if e["kind"] == "event" and e["time"] <= stop)
                texts = ["line %d: %s" % (e["line"], e["text"]) if e["line"] else e["text"]
                         for e in events if e["time"] == last and e["kind"] == "event"]
                assert now["lastEvent"] == "; ".join(texts), (now["lastEvent"], texts)
            keys(Keys.ARROW_RIGHT)
            assert clock_ns(driver.execute_script(READ_NOW)["clock"]) == end
            for stop in reversed(stops):
                keys(Keys.ARROW_LEFT)
                assert clock_ns(driver.execute_script(READ_NOW)["clock"]) == stop
            keys(Keys.ARROW_LEFT)
            assert driver.execute_script(READ_NOW)["clock"] == "0.000s"

        def space_plays_and_pauses_at_each_speed():
            for speed in ("4", "1", "0.25"):
                driver.find_element(By.CSS_SELECTOR, 'button[data-speed="%s"]' % speed).click()
                driver.execute_script(SEEK_AND_READ, [10_000])
                # The focus stays on the speed button: space plays, it does not press the button again.
                before = driver.execute_script(READ_NOW)
                assert before["playing"] == "false" and before["active"] == "BUTTON", before
                start = time.monotonic()
                keys(Keys.SPACE)
                assert driver.execute_script(READ_NOW)["playing"] == "true"
                time.sleep(1.0)
                keys(Keys.SPACE)
                elapsed = time.monotonic() - start
                after = driver.execute_script(READ_NOW)
                assert after["playing"] == "false" and after["speed"] == speed, after
                moved = (clock_ns(after["clock"]) - 10_000 * MS) / 1e9
                assert 0 < moved <= float(speed) * elapsed + 0.05, (speed, moved, elapsed)
                assert moved >= float(speed) * 0.25, (speed, moved, elapsed)
                time.sleep(0.2)
                still = driver.execute_script(READ_NOW)
                assert still["clock"] == after["clock"], (still["clock"], after["clock"])
                at = clock_ns(still["clock"])
                for name, element in elements.items():
                    expected = rendered(written_at(element, at))
                    assert abs(still["opacities"][name] - expected) <= OPACITY_TOLERANCE, \
                        (speed, still["clock"], name, still["opacities"][name], expected)
            # Played to its end, it stops there.
            driver.find_element(By.CSS_SELECTOR, 'button[data-speed="4"]').click()
            driver.execute_script(SEEK_AND_READ, [end // MS - 300])
            keys(Keys.SPACE)
            time.sleep(0.6)
            final = driver.execute_script(READ_NOW)
            assert final["playing"] == "false" and clock_ns(final["clock"]) == end, final

        def readme_screenshot_is_current(shows):
            committed = Path(args.readme_screenshot).with_suffix(".shows.txt")
            assert committed.exists(), "no " + str(committed) + ": run bash scripts/readme.sh"
            before = committed.read_text(encoding="utf-8")
            assert before == shows, ("the README's screenshot shows another page (run bash scripts/readme.sh "
                                     "and commit docs/):\n" + "".join(
                                         "- %s\n+ %s\n" % pair for pair in zip(before.splitlines(), shows.splitlines())
                                         if pair[0] != pair[1]))

        def marks_are_reachable(listed, last):
            """Each mark a button Tab reaches, its title listing every mark it stands for; Enter goes
            to its first; no two share a pixel of the track."""
            found = driver.execute_script("""
                const marks = [...document.querySelectorAll('#marks .mark')];
                return {tags: marks.map((m) => m.tagName), lefts: marks.map((m) => m.getBoundingClientRect().left),
                        titles: marks.map((m) => m.title), width: document.getElementById('marks').clientWidth};
            """)
            assert set(found["tags"]) == {"BUTTON"}, set(found["tags"])
            lefts = found["lefts"]
            assert all(b - a >= 1 for a, b in zip(lefts, lefts[1:])), "two marks share a pixel"
            assert len(lefts) <= found["width"] + 1, (len(lefts), found["width"])
            # Every mark of the timeline is in a title, or counted in one.
            titled = sum(len([l for l in t.split("\n") if not l.startswith("and ")]) +
                         sum(int(l.split()[1]) for l in t.split("\n") if l.startswith("and "))
                         for t in found["titles"])
            assert titled == len(listed), (titled, len(listed))
            driver.execute_script("document.getElementById('scrubber').focus()")
            for index, title in enumerate(found["titles"]):
                keys(Keys.TAB)
                focused = driver.execute_script(
                    "const a = document.activeElement; return a.classList.contains('mark') ? "
                    "[...document.querySelectorAll('#marks .mark')].indexOf(a) : -1")
                assert focused == index, (index, focused)
                if index % max(1, len(found["titles"]) // 25) == 0:
                    keys(Keys.ENTER)
                    first = re.match(r"(\d+)\.(\d{3})s  ", title)
                    assert clock_ns(driver.execute_script(READ_NOW)["clock"]) == ns(*first.groups()), title

        def a_fade_under_way_is_on_its_way():
            """Between a fade's first and last step its row says it is on its way, whatever line
            came since (a linger, a line that writes nothing); once it arrived, no more."""
            probes = []  # (ms, element, moving)
            for name, lines in lines_of.items():
                for line in lines:
                    note = re.match(r"fade \S+ to \S+, (?:arrived|cut short at) (\d+)\.(\d{3})s", line["note"])
                    if not note:
                        continue
                    last = ns(*note.groups())
                    if last - line["time"] >= 3 * MS:
                        probes.append(((line["time"] + last) // 2 // MS, name, True))
                    probes.append((last // MS + 1, name, False))
            # A later fade's start ends the earlier's way: only probes no other fade covers.
            spans = {name: [(l["time"], ns(*re.match(r"fade \S+ to \S+, (?:arrived|cut short at) (\d+)\.(\d{3})s",
                                                       l["note"]).groups()))
                            for l in lines if l["note"].startswith("fade ")] for name, lines in lines_of.items()}
            probes = [(ms, name, moving) for ms, name, moving in probes
                      if moving or not any(a <= ms * MS <= b for a, b in spans[name])]
            assert len(probes) > 20, len(probes)
            read = driver.execute_script("""
                const out = {};
                for (const [ms, name] of arguments[0]) {
                  const scrubber = document.getElementById('scrubber');
                  scrubber.value = String(ms);
                  scrubber.dispatchEvent(new Event('input', {bubbles: true}));
                  out[ms + ' ' + name] = document.querySelector('.row[data-element="' + name + '"]')
                                             .classList.contains('moving');
                }
                return out;
            """, [[ms, name] for ms, name, _ in probes])
            wrong = [(ms, name, moving) for ms, name, moving in probes if read["%d %s" % (ms, name)] != moving]
            assert not wrong, wrong[:10]

        def drawn_only_while_its_menu_is_open():
            opened = [e["time"] for e in events if e["text"] == "SitWaitMenu opens"]
            closed = [e["time"] for e in events if e["text"] == "SitWaitMenu closes"]
            assert opened and closed, "the example opens and closes the sit-and-wait menu"
            moments = {opened[0] // MS - 500: "hidden", (opened[0] + closed[0]) // 2 // MS: "visible",
                       closed[0] // MS + 500: "hidden"}
            for ms, expected in moments.items():
                driver.execute_script(SEEK_AND_READ, [ms])
                for name in ("ButtonBar", "ButtonBackground", "TopCenterGroup"):
                    seen = driver.execute_script(
                        "return getComputedStyle(document.querySelector('.screen .shape[data-element=\"' + "
                        "arguments[0] + '\"]')).visibility", name)
                    want = "visible" if name == "TopCenterGroup" else expected
                    assert seen == want, (ms, name, seen, want)

        def the_meters_follow_the_scenario():
            bars = {"health": "health", "oxygen": "oxygen", "boostpack": "fuel"}
            probes = []  # (ms, bar, percent)
            for event in events:
                found = re.fullmatch(r"(health|oxygen|boostpack) (\d+(?:\.\d+)?)%", event["text"])
                if found:
                    probes.append((event["time"] // MS + 40, bars[found.group(1)], float(found.group(2))))
            assert len(probes) >= 6, probes
            for ms, bar, percent in probes:
                driver.execute_script(SEEK_AND_READ, [ms])
                width = driver.execute_script(
                    "const m = document.querySelector('.meter.' + arguments[0]);"
                    "return m.querySelector('i').getBoundingClientRect().width / m.clientWidth * 100", bar)
                assert abs(width - percent) < 1.5, (ms, bar, width, percent)

        def nothing_outside_the_page():
            assert_nothing_outside(driver, url, html)

        def nothing_on_the_console():
            logged = driver.get_log("browser")
            assert not logged, logged

        def names_beyond_ascii_are_shown_as_they_are():
            folder = Path(args.named_folder)
            scenario = "Jos\u00e9's fight.scenario"
            chart = ElementTree.parse(folder / "chart.svg").getroot()
            texts = ["".join(text.itertext()) for text in chart.iter("{http://www.w3.org/2000/svg}text")]
            assert "Orlendi play: " + scenario in texts, texts[:3]
            driver.get((folder / "page.html").resolve().as_uri())
            try:
                assert driver.title == "Orlendi preview: " + scenario, driver.title
                title = driver.find_element(By.CSS_SELECTOR, ".title").text
                assert scenario in title and "\\" + folder.name + "\\Tavorin (settings:" in title, title
                logged = driver.get_log("browser")
                assert not logged, logged
            finally:
                driver.get(url)

        def a_long_play_fits_and_its_marks_are_reached():
            """Half an hour of play: at a laptop's size nothing needs scrolling, with a report box
            up and with many rules holding one element; the track stays where it is as the clock
            grows; the crowded marks are merged, each reached by Tab."""
            long_lines, long_events, long_end = parse_timeline(Path(args.long_timeline).read_text(encoding="utf-8"))
            box = next(e["time"] for e in long_events if e["kind"] == "box")
            driver.get(Path(args.long_page).resolve().as_uri())
            try:
                driver.set_window_size(*LAPTOP)
                tracks = []
                for moment in (0, box // MS + 100, 905_000, 999_000, 1_003_000, long_end // MS - 10):
                    driver.execute_script(SEEK_AND_READ, [moment])
                    fits_at(moment)
                    tracks.append(driver.execute_script(
                        "const r = document.getElementById('scrubber').getBoundingClientRect(); return [r.left, r.width]"))
                assert all(track == tracks[0] for track in tracks), tracks
                # The report box is up a while, in one line, and gone after.
                driver.execute_script(SEEK_AND_READ, [box // MS + 100])
                other = driver.execute_script("const p = document.getElementById('last-other');"
                                              "return [p.hidden, p.getBoundingClientRect().height, p.textContent]")
                assert not other[0] and other[1] < 40 and "error when loading variables" in other[2], other
                driver.execute_script(SEEK_AND_READ, [box // MS + 60_000])
                assert driver.execute_script("return document.getElementById('last-other').hidden")
                marks_are_reachable(long_events, long_end)
            finally:
                driver.get(url)

        checks.run("the page shows the timeline's elements", the_elements_are_the_timelines)
        checks.run("it fits a laptop's screen", it_fits_a_laptop_screen)
        checks.run("each element's settled opacity is the timeline's", settled_levels_are_the_timelines)
        checks.run("each write is a step, held until the next", each_write_is_a_step)
        checks.run("each element's state and cause are the timeline's", the_causes_are_the_timelines)
        checks.run("the arrows step from mark to mark", the_arrows_step_from_mark_to_mark)
        checks.run("Tab reaches every mark, Enter goes there", lambda: marks_are_reachable(events, end))
        checks.run("a fade under way is said to be on its way", a_fade_under_way_is_on_its_way)
        checks.run("an element is drawn only while its menu is open", drawn_only_while_its_menu_is_open)
        checks.run("the meters follow the scenario's values", the_meters_follow_the_scenario)
        checks.run("space plays and pauses at each speed", space_plays_and_pauses_at_each_speed)
        checks.run("it asks for nothing outside the page", nothing_outside_the_page)
        checks.run("nothing on the console", nothing_on_the_console)
        if args.long_page:
            checks.run("a long play fits a laptop's screen, its marks reached", a_long_play_fits_and_its_marks_are_reached)
        if args.named_folder:
            checks.run("names beyond ASCII are shown as they are", names_beyond_ascii_are_shown_as_they_are)

        if args.screenshot:
            # A moment with elements shown, fading and hidden, for the README; beside it what it
            # shows, in words, for the README's copy to be held against.
            driver.find_element(By.CSS_SELECTOR, 'button[data-speed="1"]').click()
            driver.execute_script(SEEK_AND_READ, [50_336])
            driver.execute_script("document.activeElement.blur()")
            driver.save_screenshot(args.screenshot)
            shows = driver.execute_script(SHOWS)
            record = Path(args.screenshot).with_suffix(".shows.txt")
            record.write_text(shows, encoding="utf-8")
            print("screenshot  " + args.screenshot)
            if args.readme_screenshot:
                checks.run("the README's screenshot is of this page", lambda: readme_screenshot_is_current(shows))
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)
    print("preview in the browser: %.1f s" % (time.monotonic() - started))
    print("%d passed, %d failed" % (checks.passed, checks.failed))
    return 0 if checks.failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
