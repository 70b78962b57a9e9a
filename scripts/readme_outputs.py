#!/usr/bin/env python3
"""The README's figures and example outputs, made from what the built tools print.

Each stands in README.md between its two marker lines
    <!-- begin: NAME (made by scripts/readme.sh; do not edit) -->
    <!-- end: NAME -->
and the tools archive's read-me carries the README's "Reporting a problem" in
plain text. With --write they are rewritten; without, each is compared with
what the tools print now, and every one that differs is named with what it
should hold (exit code 1). scripts/readme.sh runs the tools and then this;
ctest's readme_outputs runs the comparison.

  readme_outputs.py --check-ini PATH     # the check example's OrlendiCustom.ini, to run the check on
  readme_outputs.py --readme README.md --tools-readme package/tools-README.txt
                    --check CHECK.txt --timeline TIMELINE.txt
                    --stripped-dll Orlendi.dll --built-dll Orlendi.dll [--write]

CHECK.txt: orlendi-check's output for CHECK_EXAMPLE_CUSTOM_INI beside the
shipped Orlendi.ini; TIMELINE.txt: orlendi-play's for the example, played as
scripts/play.sh plays it (--game build/mingw/example build/mingw/example/example.scenario).
"""

import argparse
import os
import re
import sys
import textwrap

# The OrlendiCustom.ini of the check's example, as the README describes it.
CHECK_EXAMPLE_CUSTOM_INI = (
    "[Global]\n"
    "iHUDToggle=45\n"
    "bPlayUIFeedbackSounds=true\n"
    "\n"
    "[RightMeters]\n"
    "fShowBelowHealthPercent=40%\n"
    "sShowWhileMenuOpen=ScopeMenu, inventorymenu\n"
    "\n"
    "[TopCentreGroup]\n"
)

# What a build and a folder look like in the README, whoever made it where.
SAMPLE_BUILD = "build 1a2b3c4d5e6f (2027-01-03)"
CHECK_FOLDER = "C:\\Games\\Tavorin\\Data\\Kelvar\\Plugins\\"
PLAY_FOLDER = "Z:\\work\\main\\build\\mingw\\example"


def normalized_builds(text):
    return re.sub(r"build [0-9a-f]+(?:-modified)? \(\d{4}-\d{2}-\d{2}\)|build unknown \(\d{4}-\d{2}-\d{2}\)",
                  SAMPLE_BUILD, text)


# --- the check's example ---------------------------------------------------

# The effective settings shown: per section, its keys in the check's order;
# a run of others stands as "  ...".
CHECK_KEPT = {
    "Global": ["iHUDToggle", "iVehicleAimKeyDown", "bPlayUIFeedbackSounds", "ePlayerWeaponUsageKeys",
               "tFadeIn", "tFadeOut", "tLinger"],
    "TopCenterGroup": ["bShowAlways"],
    "RightMeters": ["fShowBelowHealthPercent", "sShowWhileMenuOpen", "eShowInGunState", "tFadeIn",
                    "fHiddenOpacityPercent"],
}


def shortened(lines, heading, kept, keeps, ellipsis):
    """The lines under the headings `kept` names (a heading: a match of the
    pattern `heading`, its name its first group), each line that `keeps(name,
    line)` keeps, and a run of others as one `ellipsis`; the other headings'
    lines not at all."""
    shown, current, skipped = [], None, False
    def close():
        if current in kept and skipped:
            shown.append(ellipsis)
    for line in lines:
        found = re.fullmatch(heading, line)
        if found:
            close()
            current, skipped = found.group(1), False
            if current in kept:
                shown.append(line)
        elif current in kept:
            if keeps(current, line):
                if skipped:
                    shown.append(ellipsis)
                shown.append(line)
                skipped = False
            else:
                skipped = True
    close()
    return shown


def check_example(output):
    text = normalized_builds(output).replace("\r\n", "\n")
    text = re.sub(r"(?m)^Orlendi settings in .*$", "Orlendi settings in " + CHECK_FOLDER.replace("\\", "\\\\"),
                  text)
    lines = text.rstrip("\n").split("\n")
    start = lines.index("Effective settings")
    end = next(i for i in range(start + 1, len(lines)) if lines[i] == "")
    shown = shortened(lines[start + 1:end], r"\[(\w+)\]", CHECK_KEPT,
                      lambda section, line: line.split()[0] in CHECK_KEPT[section], "  ...")
    return "\n".join(lines[:start + 1] + shown + lines[end:]) + "\n"


# --- the example's timeline --------------------------------------------------

# The lanes shown and, in each, the stretches of time (ms) whose lines stand.
TIMELINE_KEPT = {
    "BottomLeftGroup": [(20000, 24700), (80000, 90000)],
    "RightMeters": [(0, 14100), (46000, 47100), (68000, 74000)],
}


def line_time(line):
    found = re.match(r"^ +(\d+)\.(\d{3})s  ", line)
    return int(found.group(1)) * 1000 + int(found.group(2)) if found else None


def timeline_example(output):
    text = normalized_builds(output).replace("\r\n", "\n")
    text = re.sub(r"(?m)^Game folder: .*?\\build\\mingw\\example ", "Game folder: " +
                  PLAY_FOLDER.replace("\\", "\\\\") + " ", text)
    lines = text.rstrip("\n").split("\n")
    heading = next(i for i, line in enumerate(lines) if line.startswith("HUD elements"))
    events = lines.index("Scenario events")
    sounds = lines.index("UI sounds")
    def keeps(lane, line):
        at = line_time(line)
        return at is not None and any(start <= at <= end for start, end in TIMELINE_KEPT[lane])
    shown = lines[:heading + 1] + ["  ..."] + shortened(lines[heading + 1:events], r"  (\w+)", TIMELINE_KEPT,
                                                       keeps, "       ...") + ["  ..."]
    end = next((i for i in range(sounds + 1, len(lines)) if lines[i] == ""), len(lines))
    return "\n".join(shown + lines[sounds:end]) + "\n"


# --- the sizes ---------------------------------------------------------------

def about(size):
    """A size with two significant digits, as the README says it."""
    if size >= 1_000_000:
        return "about %.1f MB" % (size / 1_000_000)
    kb = size / 1000
    return "about %d KB" % int(float("%.2g" % kb))


def sizes_paragraph(stripped, built):
    return textwrap.fill(
        "The DLL in it is stripped (%s; as built, with its line tables and symbols, %s): its debug sections "
        "and symbol table stay beside the packages in `build/mingw/package/Orlendi.dll.debug`, which the DLL "
        "names (its `.gnu_debuglink`), so a crash address turns into a function and line (see "
        "[A crash address](#a-crash-address)). Keep that file with every release." % (about(stripped), about(built)),
        width=90, break_long_words=False, break_on_hyphens=False) + "\n"


def sizes_agree(stated, stripped, built):
    """The README's sizes are the DLLs' within a tenth: each build moves them a little."""
    found = re.findall(r"about\s+([\d.]+)\s+(KB|MB)", stated)
    if len(found) != 2:
        return False
    actual = [stripped, built]
    for (number, unit), size in zip(found, actual):
        value = float(number) * (1000 if unit == "KB" else 1_000_000)
        if abs(value - size) > size / 10:
            return False
    return True


# --- the tools archive's read-me ---------------------------------------------

def plain(text):
    """Markdown's marks out of a line of the README: code, links, emphasis."""
    text = re.sub(r"\[([^\]]+)\]\([^)]*\)", r"\1", text)
    text = text.replace("`", "").replace("**", "")
    return text


def wrapped(text, indent="", width=78):
    return textwrap.fill(text, width=width, initial_indent=indent, subsequent_indent=indent,
                         break_long_words=False, break_on_hyphens=False)


def section_of(readme, heading):
    start = readme.index("\n" + heading + "\n") + len(heading) + 2
    following = re.search(r"\n#{2,3} ", readme[start:])
    return readme[start:start + following.start()] if following else readme[start:]


def markdown_to_text(body):
    """The README's prose, list and code blocks as plain text of 78 columns."""
    out, paragraph, indent, code = [], [], "", None
    def flush():
        nonlocal paragraph
        if paragraph:
            first = paragraph[0]
            item = re.match(r"^(\s*)(\d+\.|-) (.*)$", first)
            if item:
                lead = item.group(2) + " "
                text = " ".join([item.group(3)] + [p.strip() for p in paragraph[1:]])
                out.append(textwrap.fill(plain(text), width=78, initial_indent=lead,
                                         subsequent_indent=" " * len(lead), break_long_words=False,
                                         break_on_hyphens=False))
            else:
                lead = re.match(r"^\s*", first).group(0)
                out.append(wrapped(plain(" ".join(p.strip() for p in paragraph)), " " * len(lead)))
            paragraph = []
    for line in body.strip("\n").split("\n"):
        fence = re.match(r"^(\s*)```", line)
        if fence:
            if code is None:
                flush()
                code = fence.group(1)
            else:
                code = None
            continue
        if code is not None:
            out.append("  " + line if line.strip() else "")
            continue
        if not line.strip():
            flush()
            out.append("")
            continue
        if re.match(r"^\s*(\d+\.|-) ", line):
            flush()
        paragraph.append(line)
    flush()
    text = "\n".join(out)
    return re.sub(r"\n{3,}", "\n\n", text).strip("\n") + "\n"


def boxes_to_text(table):
    """Each row of the README's table of report boxes as a paragraph of its own."""
    out = []
    for line in table.strip("\n").split("\n")[2:]:
        cells = [re.sub(r" {2,}", " ", plain(cell.strip())) for cell in line.strip().strip("|").split("|")]
        where, error, happened, todo = cells
        out.append(wrapped(where + ": " + error))
        out.append(wrapped("What happened: " + happened, "  "))
        out.append(wrapped("What to do: " + todo, "  "))
        out.append("")
    return "\n".join(out).rstrip("\n") + "\n"


def tools_reporting_section(readme):
    intro = section_of(readme, "## Reporting a problem")
    boxes = section_of(readme, "### The report boxes")
    table = boxes[boxes.index("| function, line |"):]
    table = table[:table.index("\n\n")] if "\n\n" in table else table
    attach = section_of(readme, "### What to attach")
    return ("Reporting a problem\n-------------------\n" + markdown_to_text(intro) + "\n" +
            markdown_to_text(boxes[:boxes.index("| function, line |")]) + "\n" + boxes_to_text(table) +
            "\nWhat to attach\n--------------\n" + markdown_to_text(attach) + "\n")


def with_tools_section(tools, readme):
    start = tools.index("Reporting a problem\n-------------------\n")
    end = tools.index("Exit codes\n----------\n")
    return tools[:start] + tools_reporting_section(readme) + tools[end:]


# --- the blocks ----------------------------------------------------------------

def block_pattern(name):
    return re.compile(r"(<!-- begin: %s \(made by scripts/readme\.sh; do not edit\) -->\n)(.*?)(<!-- end: %s -->)"
                      % (re.escape(name), re.escape(name)), re.S)


def fenced(text):
    return "```\n" + text + "```\n"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--check-ini", help="only write the check example's OrlendiCustom.ini there")
    for option in ("--readme", "--tools-readme", "--check", "--timeline", "--stripped-dll", "--built-dll"):
        parser.add_argument(option)
    parser.add_argument("--write", action="store_true")
    args = parser.parse_args()
    if args.check_ini:
        open(args.check_ini, "w", encoding="utf-8", newline="\n").write(CHECK_EXAMPLE_CUSTOM_INI)
        return 0

    readme = open(args.readme, encoding="utf-8").read()
    tools = open(args.tools_readme, encoding="utf-8").read()
    stripped, built = os.path.getsize(args.stripped_dll), os.path.getsize(args.built_dll)
    made = {
        "check example": fenced(check_example(open(args.check, encoding="utf-8").read())),
        "example timeline": fenced(timeline_example(open(args.timeline, encoding="utf-8").read())),
        "sizes": sizes_paragraph(stripped, built),
    }
    wrong = []
    for name, text in made.items():
        pattern = block_pattern(name)
        found = pattern.search(readme)
        if not found:
            wrong.append("README.md has no block " + name)
            continue
        if name == "sizes" and not args.write:
            if not sizes_agree(found.group(2), stripped, built):
                wrong.append("README.md's sizes are not the DLLs' (%d and %d bytes): %s" %
                             (stripped, built, text))
            continue
        if found.group(2) != text:
            if args.write:
                readme = readme[:found.start(2)] + text + readme[found.end(2):]
            else:
                wrong.append("README.md's %s should be:\n%s" % (name, text))
    tools_now = with_tools_section(tools, readme)
    if tools_now != tools:
        if args.write:
            tools = tools_now
        else:
            wrong.append("package/tools-README.txt's \"Reporting a problem\" should be:\n" +
                         tools_reporting_section(readme))
    if args.write:
        open(args.readme, "w", encoding="utf-8").write(readme)
        open(args.tools_readme, "w", encoding="utf-8").write(tools)
        print("README.md and package/tools-README.txt: the figures and outputs made anew")
        return 0
    for problem in wrong:
        print(problem + "\n")
    if wrong:
        print("Run bash scripts/readme.sh to make them anew, and commit README.md and package/tools-README.txt.")
        return 1
    print("README.md's figures and outputs and the tools' read-me are what the tools print")
    return 0


if __name__ == "__main__":
    sys.exit(main())
