#!/usr/bin/env bash
# The long-play soak on fresh seeds, for longer than every run of the suite
# plays it: COUNT seeds from FIRST (by default drawn from the clock), MINUTES
# of game time each (10 unless given, at most 60), JOBS at a time, each in a
# Wine process of its own. A failing seed prints what broke with the play that
# reproduces it, and leaves that play's scenario and ini in
# build/mingw/tests/soak/soak-failures/, ready to become a fixture under
# tests/soak/fixtures/.
#   bash scripts/soak.sh [--count COUNT] [--first FIRST] [--minutes MINUTES] [--jobs JOBS]
# ORLENDI_SOAK_STRETCH=FROM-TO (ms) prints that stretch of each play whole, to read one closely.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

count=50
first=$(( $(date +%s) % 1000000 * 1000 ))
minutes=10
jobs=$(( $(nproc) / 2 > 0 ? $(nproc) / 2 : 1 ))
while [ $# -gt 0 ]; do
  case $1 in
    --count) count=$2; shift 2 ;;
    --first) first=$2; shift 2 ;;
    --minutes) minutes=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    *) echo "usage: bash scripts/soak.sh [--count COUNT] [--first FIRST] [--minutes MINUTES] [--jobs JOBS]" >&2
       exit 2 ;;
  esac
done

bash scripts/setup.sh
cmake --preset mingw >/dev/null
cmake --build --preset mingw -j "$jobs" --target soak_tests
source scripts/wine-session.sh
wine_session_start "$root/build/mingw/wineprefix"
trap wine_session_stop EXIT

out="$root/build/mingw/tests/soak/fresh-seeds"
rm -rf "$out"
mkdir -p "$out"
echo "Soak: $count seeds from $first, $minutes min of game time each, $jobs at a time"
last=$((first + count - 1))
seq "$first" "$last" | xargs -P "$jobs" -I{} sh -c '
  cd "$0/build/mingw/tests/soak" &&
  ORLENDI_SOAK_SEEDS={} ORLENDI_SOAK_MINUTES="$1" WINEDEBUG=-all wine soak_tests.exe --gtest_filter="Seeds/Soak.*" \
    > "$2/{}.log" 2>&1 || echo {} >> "$2/failed"' "$root" "$minutes" "$out"

if [ -f "$out/failed" ]; then
  for seed in $(sort -n "$out/failed"); do
    echo "----- seed $seed -----"
    sed -n '/^seed-/,/^To play it again/p' "$out/$seed.log"
  done
  echo "Soak: $(wc -l < "$out/failed") of $count seeds failed: $(sort -n "$out/failed" | tr '\n' ' ')"
  echo "Each failed play, whole: build/mingw/tests/soak/soak-failures/seed-N.scenario and .ini; its log: $out/N.log"
  exit 1
fi
echo "Soak: all $count seeds kept every invariant"
