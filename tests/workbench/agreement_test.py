#!/usr/bin/env python3
"""The workbench's build plays as the DLL plays.

Each scenario is played twice in the same game folder: by orlendi-play under
Wine on the real Orlendi.dll, and by the workbench's headless player under
node on the plugin compiled for the page (tools/workbench/play.js); so is
each of the soak's plays (NAME.scenario with NAME.ini, the OrlendiCustom.ini
beside the shipped Orlendi.ini, in a game folder of its own): the long
untidy plays soak_play.exe draws from the soak's seeds, and the soak's
fixtures. Both must
write the same alphas at the same times (floats equal within 1e-6), tell the
same timeline line for line below its heading, and end with the same exit
code. A difference names the scenario, the element, the time and both values.
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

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


def wine_env(args):
    return dict(os.environ, WINEPREFIX=os.path.abspath(args.wineprefix), WINEDEBUG='-all')


def play_dll(args, game, scenario, out):
    page = os.path.join(out, 'dll.html')
    done = subprocess.run([args.wine, args.play_exe, '--game', windows_path(game), '--html',
                           windows_path(page), windows_path(scenario)],
                          env=wine_env(args), capture_output=True, text=True, timeout=120)
    return done.returncode, done.stdout, done.stderr, page


def play_workbench(args, game, scenario, out):
    page = os.path.join(out, 'workbench.html')
    plugins = os.path.join(game, 'Data', 'Kelvar', 'Plugins')
    command = [args.node, args.driver, '--html', page]
    for flag, name in (('--ini', 'Orlendi.ini'), ('--custom', 'OrlendiCustom.ini')):
        if os.path.exists(os.path.join(plugins, name)):
            command += [flag, os.path.join(plugins, name)]
    done = subprocess.run(command + [scenario], capture_output=True, text=True, timeout=120)
    return done.returncode, done.stdout, done.stderr, page


def compare(name, dll, workbench):
    """The problems found, and a line that says what agreed."""
    problems = []
    dll_code, dll_text, dll_err, dll_page = dll
    wb_code, wb_text, wb_err, wb_page = workbench
    if dll_code != wb_code:
        return [f'{name}: exit code {dll_code} through the DLL, {wb_code} in the workbench\n{dll_err}{wb_err}'], ''
    if dll_code not in (0, 3):
        # Neither played: both must say why in the same words, after the scenario's path.
        said = [text.strip().split(name, 1)[-1] for text in (dll_err, wb_err)]
        if said[0] != said[1]:
            return [f'{name}: neither played, through the DLL: {dll_err.strip()}\n'
                    f'in the workbench: {wb_err.strip()}'], ''
        return [], f'{name}: neither plays, both say {said[0]!r}'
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
    return problems, f'{name}: {writes} alpha writes and {len(dll_lines)} timeline lines agree'


def soak_game(args, ini, folder):
    """A game folder of the example's DLL and shipped Orlendi.ini with `ini` as OrlendiCustom.ini."""
    plugins = os.path.join(folder, 'Data', 'Kelvar', 'Plugins')
    os.makedirs(plugins)
    shipped = os.path.join(args.game, 'Data', 'Kelvar', 'Plugins')
    for name in ('Orlendi.dll', 'Orlendi.ini'):
        shutil.copy(os.path.join(shipped, name), plugins)
    shutil.copy(ini, os.path.join(plugins, 'OrlendiCustom.ini'))
    return folder


def soak_plays(args, folder):
    """The soak's plays as NAME.scenario beside NAME.ini: the seeds' (drawn by soak_play.exe into
    `folder`) and the fixtures'."""
    plays = []
    if args.soak_play:
        done = subprocess.run([args.wine, args.soak_play, windows_path(folder), '--minutes', str(args.soak_minutes)]
                              + list(filter(None, args.soak_seeds.split(','))),
                              env=wine_env(args), capture_output=True, text=True, timeout=120)
        if done.returncode != 0:
            raise AssertionError('soak_play failed: ' + done.stderr)
        plays += [os.path.join(folder, name + '.scenario') for name in done.stdout.split()]
    for fixtures in args.soak_fixtures:
        plays += sorted(os.path.join(fixtures, name) for name in os.listdir(fixtures) if name.endswith('.scenario'))
    return plays


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument('--wine', required=True)
    parser.add_argument('--wineprefix', required=True)
    parser.add_argument('--play-exe', required=True, help='orlendi-play.exe (a path on this side)')
    parser.add_argument('--node', required=True)
    parser.add_argument('--driver', required=True, help="the workbench's play.js")
    parser.add_argument('--game', required=True, help='the game folder with the DLL and the ini files')
    parser.add_argument('--soak-play', help="soak_play.exe, that writes the soak's seeded plays")
    parser.add_argument('--soak-seeds', default='', help="seeds to draw, e.g. 1,2,3; none: the soak's own")
    parser.add_argument('--soak-minutes', type=int, default=10)
    parser.add_argument('--soak-fixtures', action='append', default=[],
                        help='a folder of NAME.scenario and NAME.ini plays')
    parser.add_argument('--jobs', type=int, default=4, help='plays at a time')
    parser.add_argument('scenarios', nargs='*')
    args = parser.parse_intermixed_args()
    with tempfile.TemporaryDirectory(prefix='orlendi-agreement-') as work:
        plays = [(scenario, args.game) for scenario in args.scenarios]
        for number, scenario in enumerate(soak_plays(args, work)):
            ini = scenario[:-len('.scenario')] + '.ini'
            plays.append((scenario, soak_game(args, ini, os.path.join(work, 'game-%d' % number))))

        def one(play):
            scenario, game = play
            with tempfile.TemporaryDirectory(prefix='orlendi-agreement-', dir=work) as out:
                return compare(os.path.basename(scenario), play_dll(args, game, scenario, out),
                               play_workbench(args, game, scenario, out))

        problems = []
        with ThreadPoolExecutor(max_workers=max(args.jobs, 1)) as pool:
            for found, agreed in pool.map(one, plays):
                problems += found
                if not found:
                    print(agreed)
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
