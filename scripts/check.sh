#!/usr/bin/env bash
# orlendi-check on Linux, in one line: explains which settings of the game
# folder's Orlendi.ini and OrlendiCustom.ini the plugin uses.
#   bash scripts/check.sh [--quiet | --json] [GAME_FOLDER | INI_FILE]
# Runs the built orlendi-check.exe (building it first if needed) in a private
# Wine prefix of its own, with Wine's messages silenced: only the check's
# output is shown, and its exit code is the script's. Relative paths are taken
# from the folder the script is called from.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
exe=${ORLENDI_CHECK_EXE:-$root/build/mingw/tools/check/orlendi-check.exe}
if [ ! -f "$exe" ]; then
  echo "Building orlendi-check once (a few minutes)..." >&2
  (cd "$root" && bash scripts/setup.sh >&2 && cmake --preset mingw >/dev/null &&
    cmake --build --preset mingw --target orlendi-check >/dev/null)
fi
export WINEPREFIX=${ORLENDI_CHECK_PREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/orlendi-check/wineprefix}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  wine wineboot -i </dev/null >/dev/null 2>&1 || true
fi
args=()
for arg in "$@"; do
  case $arg in
    -*|/*) ;;
    *) arg="$PWD/$arg" ;;
  esac
  args+=("$arg")
done
status=0
wine "$exe" ${args[@]+"${args[@]}"} 2> >(grep -v -E '^(wine|[0-9a-f]{4}:(fixme|err|warn))' >&2) || status=$?
exit "$status"
