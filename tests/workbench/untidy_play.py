#!/usr/bin/env python3
"""A long play of an untidy game drawn from a seed, as a scenario: frames of 8
to 50 ms in an order drawn per frame (menu tracking from another game thread
among them), and a change of the game every second or two: the player's
states, the weapon, numbers the game moves by itself, menus, key presses, the
vehicle's boost. The same seed gives the same play on every machine.

  untidy_play.py SEED MINUTES > play.scenario
"""

import random
import sys

FLAGS = ["combat", "sneaking", "jumping", "overencumbered", "hostiles", "damage", "hudwatch", "activate", "vehicle"]
MENUS = ["InventoryMenu", "MonocleMenu", "FavoritesMenu", "ScopeMenu", "PauseMenu", "DataMenu", "SitWaitMenu",
         "PickpocketMenu"]
KEYS = [0x24, 0x52, 0x02]  # the shipped toggle key, a weapon-usage key, the vehicle-aim key


def untidy_play(seed, minutes):
    draw = random.Random(seed)
    lines = ["frames 8ms to 50ms", "order mixed", "seed %d" % seed, "load"]
    end = minutes * 60_000
    at = 11_000
    while at < end:
        kind = draw.randrange(10)
        if kind < 4:
            lines.append("at %dms %s %s" % (at, draw.choice(FLAGS), draw.choice(["on", "off"])))
        elif kind < 5:
            lines.append("at %dms weapon %s" % (at, draw.choice(["drawn", "sheathed"])))
        elif kind < 6:
            lines.append("at %dms health %d to %d over %ds" % (at, draw.randrange(101), draw.randrange(101),
                                                               draw.randrange(1, 11)))
        elif kind < 7:
            lines.append("at %dms oxygen %+.1f/s" % (at, draw.uniform(-5, 5)))
        elif kind < 8:
            lines.append("at %dms menu %s %s" % (at, draw.choice(["open", "close"]), draw.choice(MENUS)))
        elif kind < 9:
            lines.append("at %dms key press 0x%02X %dms" % (at, draw.choice(KEYS), draw.randrange(50, 1550)))
        else:
            lines.append("at %dms vehicle boost %d" % (at, draw.randrange(101)))
        at += draw.randrange(500, 3000)
    lines.append("at %dms" % end)
    return "\n".join(lines) + "\n"


if __name__ == "__main__":
    sys.stdout.write(untidy_play(int(sys.argv[1]), int(sys.argv[2])))
