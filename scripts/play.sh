#!/usr/bin/env bash
# Builds Orlendi and plays a scenario in the stand-in game with the built
# plugin, on a fresh machine too. Without arguments it plays the bundled example
# (tools/play/example/example.scenario against the shipped Orlendi.ini) and
# writes its chart to build/mingw/example-timeline.svg and its preview page,
# which plays the HUD back in a browser, to build/mingw/example-preview.html,
# and the workbench's page beside them, build/mingw/orlendi-workbench.html.
#   bash scripts/play.sh                                  # the example
#   bash scripts/play.sh [--game DIR] [--svg FILE] [--html FILE] [--answer yes|no] SCENARIO
# Paths are Linux paths, relative ones taken from the folder the script is
# called from; they are handed to the Windows side as they are.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
caller=$PWD
args=()
value_of=""
for arg in "$@"; do
  if [ -n "$value_of" ]; then
    [ "$value_of" = path ] && [ "${arg#/}" = "$arg" ] && arg="$caller/$arg"
    value_of=""
  elif [ "$arg" = --game ] || [ "$arg" = --svg ] || [ "$arg" = --html ]; then
    value_of=path
  elif [ "$arg" = --answer ]; then
    value_of=word
  elif [ "${arg#-}" = "$arg" ] && [ "${arg#/}" = "$arg" ]; then
    arg="$caller/$arg"
  fi
  args+=("$arg")
done
set -- ${args[@]+"${args[@]}"}
cd "$root"
bash scripts/setup.sh

# The preset's build folder, unless ORLENDI_BUILD_DIR names another.
build=${ORLENDI_BUILD_DIR:-build/mingw}
cmake --preset mingw -B "$build" >/dev/null
source scripts/wine-session.sh
wine_session_start "$root/$build/wineprefix"
trap wine_session_stop EXIT

cmake --build "$build" -j "$(nproc)" --target orlendi-play >/dev/null
tool="$root/$build/tools/play/orlendi-play.exe"
if [ $# -eq 0 ]; then
  set -- --svg "$build/example-timeline.svg" --html "$build/example-preview.html" \
    "$build/tools/play/example/example.scenario"
fi
status=0
wine "$tool" "$@" || status=$?
# The workbench's page beside the example's preview: the plugin's own code in
# the browser, the game's side played by hand.
if [ "$status" -eq 0 ] && [ ${#args[@]} -eq 0 ]; then
  cmake --build "$build" --target orlendi_workbench >/dev/null
  cp "$build/workbench/tools/workbench/orlendi-workbench.html" "$build/orlendi-workbench.html"
  echo "Workbench page written to $build/orlendi-workbench.html"
fi
exit "$status"
