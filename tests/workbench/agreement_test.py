#!/usr/bin/env python3
"""The workbench's build plays as the DLL plays.

Each scenario (and each long untidy play drawn from a seed, untidy_play.py)
is played twice in the same game folder: by orlendi-play under
Wine on the real Orlendi.dll, and by the workbench's headless player under
node on the plugin compiled for the page (tools/workbench/play.js). Both must
write the same alphas at the same times (floats equal within 1e-6), tell the
same timeline line for line below its heading, and end with the same exit
code. A difference names the scenario, the element, the time and both values.
"""
import argparse
import json
import os
import re
import subprocess
import sys
import tempfile

from untidy_play import untidy_play

TOLERANCE = 1e-6


def play_data(page):
    found = re.search(r'<script type="application/json" id="play-data">(.*?)</script>', page, re.S)
    if not found:
        raise AssertionError('the page holds no play data')
    return json.loads(found.group(1).replace('<\\/', '</'))


def timeline_body(text):
    """The timeline below its two heading lines (the scenario's path and the game folder), without
    the line that names the page written."""
    lines = [line for line in text.split('\n')[2:] if not line.startswith('Preview page written to ')]
    while lines and not lines[-1]:
        lines.pop()
    return lines


def windows_path(path):
    return 'Z:' + os.path.abspath(path).replace('/', '\\')


def play_dll(args, scenario, out):
    page = os.path.join(out, 'dll.html')
    env = dict(os.environ, WINEPREFIX=os.path.abspath(args.wineprefix), WINEDEBUG='-all')
    done = subprocess.run([args.wine, args.play_exe, '--game', windows_path(args.game), '--html',
                           windows_path(page), windows_path(scenario)],
                          env=env, capture_output=True, text=True, timeout=120)
    return done.returncode, done.stdout, done.stderr, page


def play_workbench(args, scenario, out):
    page = os.path.join(out, 'workbench.html')
    plugins = os.path.join(args.game, 'Data', 'Kelvar', 'Plugins')
    command = [args.node, args.driver, '--html', page]
    for flag, name in (('--ini', 'Orlendi.ini'), ('--custom', 'OrlendiCustom.ini')):
        if os.path.exists(os.path.join(plugins, name)):
            command += [flag, os.path.join(plugins, name)]
    done = subprocess.run(command + [scenario], capture_output=True, text=True, timeout=120)
    return done.returncode, done.stdout, done.stderr, page


def compare(name, dll, workbench):
    problems = []
    dll_code, dll_text, dll_err, dll_page = dll
    wb_code, wb_text, wb_err, wb_page = workbench
    if dll_code != wb_code:
        return [f'{name}: exit code {dll_code} through the DLL, {wb_code} in the workbench\n{dll_err}{wb_err}']
    if dll_code not in (0, 3):
        # Neither played: both must say why in the same words, after the scenario's path.
        said = [text.strip().split(name, 1)[-1] for text in (dll_err, wb_err)]
        if said[0] != said[1]:
            return [f'{name}: neither played, through the DLL: {dll_err.strip()}\nin the workbench: {wb_err.strip()}']
        print(f'{name}: neither plays, both say {said[0]!r}')
        return []
    with open(dll_page, encoding='utf-8') as file:
        dll_data = play_data(file.read())
    with open(wb_page, encoding='utf-8') as file:
        wb_data = play_data(file.read())
    writes = 0
    for dll_lane, wb_lane in zip(dll_data['elements'], wb_data['elements']):
        element = dll_lane['name']
        a, b = dll_lane['writes'], wb_lane['writes']
        for (time_a, alpha_a), (time_b, alpha_b) in zip(a, b):
            writes += 1
            differs = (alpha_a is None) != (alpha_b is None) or (
                alpha_a is not None and abs(alpha_a - alpha_b) > TOLERANCE)
            if time_a != time_b or differs:
                problems.append(f'{name}: {element} wrote {alpha_a} at {time_a} ns through the DLL, '
                                f'{alpha_b} at {time_b} ns in the workbench')
                break
        else:
            if len(a) != len(b):
                problems.append(f'{name}: {element} has {len(a)} writes through the DLL, {len(b)} in the workbench')
    dll_lines, wb_lines = timeline_body(dll_text), timeline_body(wb_text)
    for number, (line_a, line_b) in enumerate(zip(dll_lines, wb_lines), start=3):
        if line_a != line_b:
            problems.append(f'{name}: timeline line {number} through the DLL:\n  {line_a}\nin the workbench:\n  {line_b}')
            break
    else:
        if len(dll_lines) != len(wb_lines):
            problems.append(f'{name}: the timeline has {len(dll_lines)} lines through the DLL, '
                            f'{len(wb_lines)} in the workbench')
    if not problems:
        print(f'{name}: {writes} alpha writes and {len(dll_lines)} timeline lines agree')
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument('--wine', required=True)
    parser.add_argument('--wineprefix', required=True)
    parser.add_argument('--play-exe', required=True, help='orlendi-play.exe (a path on this side)')
    parser.add_argument('--node', required=True)
    parser.add_argument('--driver', required=True, help="the workbench's play.js")
    parser.add_argument('--game', required=True, help='the game folder with the DLL and the ini files')
    parser.add_argument('--untidy', default='', help='seeds of long untidy plays, e.g. 1,2,3 (untidy_play.py)')
    parser.add_argument('--untidy-minutes', type=int, default=10)
    parser.add_argument('scenarios', nargs='*')
    args = parser.parse_intermixed_args()
    problems = []
    with tempfile.TemporaryDirectory(prefix='orlendi-agreement-') as plays:
        scenarios = list(args.scenarios)
        for seed in filter(None, args.untidy.split(',')):
            path = os.path.join(plays, 'untidy-%s.scenario' % seed)
            with open(path, 'w', encoding='utf-8') as file:
                file.write(untidy_play(int(seed), args.untidy_minutes))
            scenarios.append(path)
        for scenario in scenarios:
            name = os.path.basename(scenario)
            with tempfile.TemporaryDirectory(prefix='orlendi-agreement-') as out:
                problems += compare(name, play_dll(args, scenario, out), play_workbench(args, scenario, out))
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
