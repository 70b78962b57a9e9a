#!/usr/bin/env bash
# Builds Orlendi and plays a scenario in the stand-in game with the built
# plugin, on a fresh machine too. Without arguments it plays the bundled example
# (tools/play/example/example.scenario against the shipped Orlendi.ini) and
# writes its chart to build/mingw/example-timeline.svg and its preview page,
# which plays the HUD back in a browser, to build/mingw/example-preview.html,
# and the workbench's page beside them, build/mingw/orlendi-workbench.html.
# Without --game it plays in build/mingw/example/, made from the example game
# folder the first time: its OrlendiCustom.ini (and its example.scenario) are
# yours to edit, and stay as you leave them; the DLL and the shipped
# Orlendi.ini there are the built ones, at every play.
#   bash scripts/play.sh                                  # the example
#   bash scripts/play.sh [--game DIR] [--svg FILE] [--html FILE] [--answer yes|no] SCENARIO
# Paths are Linux paths, relative ones taken from the folder the script is
# called from; they are handed to the Windows side as they are.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
caller=$PWD
args=()
value_of=""
game_given=false
for arg in "$@"; do
  [ "$arg" = --game ] && game_given=true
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

# The preset's build folder, unless ORLENDI_BUILD_DIR names another. Once it
# is configured, the build configures again by itself when a CMakeLists changes.
build=${ORLENDI_BUILD_DIR:-build/mingw}
[ -f "$build/build.ninja" ] || cmake --preset mingw -B "$build" >/dev/null
source scripts/wine-session.sh
# The server stays a minute after the play, for the next one.
wine_session_start "$root/$build/wineprefix" 60

cmake --build "$build" -j "$(nproc)" --target orlendi-play >/dev/null
tool="$root/$build/tools/play/orlendi-play.exe"

# The example game folder to play in: the built plugin and the shipped
# settings, with the player's own OrlendiCustom.ini and scenario kept.
example="$build/example"
plugins="$example/Data/Kelvar/Plugins"
built="$build/tools/play/example"
mkdir -p "$plugins"
cp -u "$built/Data/Kelvar/Plugins/Orlendi.dll" "$built/Data/Kelvar/Plugins/Orlendi.ini" "$plugins/"
[ -f "$plugins/OrlendiCustom.ini" ] || cp tools/play/example/Data/Kelvar/Plugins/OrlendiCustom.ini "$plugins/"
[ -f "$example/example.scenario" ] || cp tools/play/example/example.scenario "$example/"
if [ $# -eq 0 ]; then
  set -- --svg "$build/example-timeline.svg" --html "$build/example-preview.html" "$example/example.scenario"
fi
if [ "$game_given" = false ]; then
  set -- --game "$root/$example" "$@"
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
if [ "$game_given" = false ]; then
  echo "The example's settings: $plugins/OrlendiCustom.ini (yours to edit; a new build or play keeps it)"
fi
exit "$status"
