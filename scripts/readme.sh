#!/usr/bin/env bash
# Makes the README's figures and example outputs anew from what the built
# tools print, and the tools archive's read-me's "Reporting a problem" from
# the README's: the check's example, the example's timeline, the DLL's sizes
# (scripts/readme_outputs.py, through tests/readme_outputs.cmake), and the
# preview's screenshot with the record of what it shows (docs/). ctest's
# readme_outputs and preview_in_browser fail until they are made anew after a
# change that moves them.
#   bash scripts/readme.sh
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
bash scripts/setup.sh
build=build/mingw
[ -f "$build/build.ninja" ] || cmake --preset mingw >/dev/null
source scripts/wine-session.sh
wine_session_start "$root/$build/wineprefix"
trap wine_session_stop EXIT
cmake --build "$build" -j "$(nproc)" --target all orlendi_shipped_dll >/dev/null

cmake -DPLAY="$root/$build/tools/play/orlendi-play.exe" -DCHECK="$root/$build/tools/check/orlendi-check.exe" \
  -DEXAMPLE="$root/$build/tools/play/example" -DINI="$root/dist/Orlendi.ini" \
  -DSTRIPPED="$root/$build/package/Orlendi.dll" -DBUILT="$root/$build/src/plugin/Orlendi.dll" \
  -DREADME="$root/README.md" -DTOOLS_README="$root/package/tools-README.txt" \
  -DSCRIPT="$root/scripts/readme_outputs.py" -DPYTHON=/usr/bin/python3 -DWORK="$root/$build/readme" \
  -DWINE="$(command -v wine)" -DWINEPREFIX="$WINEPREFIX" -DWRITE=ON -P tests/readme_outputs.cmake

# The screenshot: the browser test takes it, with the record of what it shows.
ctest --preset mingw -R '^preview_' --output-on-failure >/dev/null || true
preview="$build/tests/play/preview"
cp "$preview/example-preview.png" docs/example-preview.png
cp "$preview/example-preview.shows.txt" docs/example-preview.shows.txt
echo "docs/example-preview.png and docs/example-preview.shows.txt: the preview's screenshot made anew"
