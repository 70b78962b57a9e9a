#!/usr/bin/env bash
# Builds Orlendi and runs every test under Wine. Works on a fresh machine.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
bash scripts/setup.sh

jobs=$(nproc)
cmake --preset mingw >/dev/null
source scripts/wine-session.sh
wine_session_start "$root/build/mingw/wineprefix"
trap wine_session_stop EXIT

cmake --build --preset mingw -j "$jobs"
# A test that fails is run once more: Wine very rarely fails to start a process
# (no output, a failure within milliseconds); a real fault fails both runs.
ctest --preset mingw -j "$jobs" --repeat until-pass:2
