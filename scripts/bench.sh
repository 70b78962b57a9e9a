#!/usr/bin/env bash
# The performance figures of this machine, from one run: the benchmark's table
# (bench/orlendi_bench.cpp, under a minute) and the tools' times, each the
# median of several runs: orlendi-check on 1,000 to 80,000 unknown keys,
# orlendi-play for an hour of play with nothing held, a key held and seven
# fades a second, scripts/play.sh run again, and the workbench's page (bench/workbench_bench.py). With --readme it also rewrites README.md's performance block
# (between its "performance:begin" and "performance:end" lines) with them.
#   bash scripts/bench.sh [--readme] [--runs N]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
readme=false
runs=5
while [ $# -gt 0 ]; do
  case $1 in
    --readme) readme=true ;;
    --runs) shift; runs=$1 ;;
    *) echo "usage: bash scripts/bench.sh [--readme] [--runs N]" >&2; exit 2 ;;
  esac
  shift
done
bash scripts/setup.sh
cmake --preset mingw >/dev/null
source scripts/wine-session.sh
wine_session_start "$root/build/mingw/wineprefix"
work=$(mktemp -d)
trap 'wine_session_stop; rm -rf "$work"' EXIT
cmake --build --preset mingw -j "$(nproc)" --target orlendi_bench orlendi-check orlendi-play orlendi_workbench soak_play >/dev/null

# The median of the numbers on standard input.
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# Wall seconds of one run of a command, its output dropped (the check's exit
# code is 1 when it finds something: that is the point here).
seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1 || true
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", b - a }'
}
# The median of `runs` runs of a command, after `warmups` untimed ones (the
# first argument): the first few checks of a file just written take up to
# four times as long.
timed() {
  local warmups=$1
  shift
  for ((run = 0; run < warmups; ++run)); do seconds "$@" >/dev/null; done
  for ((run = 0; run < runs; ++run)); do seconds "$@"; done | median
}

table=$(wine build/mingw/bench/orlendi_bench.exe)

# orlendi-check: an OrlendiCustom.ini of unknown keys beside the shipped file,
# each a known key's name with a number, so each is looked up for its closest name.
check=build/mingw/tools/check/orlendi-check.exe
check_game=$work/check
mkdir -p "$check_game/Data/Kelvar/Plugins"
cp dist/Orlendi.ini "$check_game/Data/Kelvar/Plugins/"
check_lines=()
declare -A check_seconds
for keys in 0 1000 5000 20000 80000; do
  awk -v n="$keys" 'BEGIN {
    split("bShowInCombat fShowBelowHealthPercent sShowWhileMenuOpen tFadeIn bShowIfOverencumbered eShowInGunState iHUDToggle fHiddenOpacityPercent", known, " ")
    print "[TopCenterGroup]"
    for (i = 0; i < n; ++i) printf "%s%d=1\n", known[i % 8 + 1], i
  }' >"$check_game/Data/Kelvar/Plugins/OrlendiCustom.ini"
  check_seconds[$keys]=$(timed 3 wine "$check" --quiet "Z:$check_game")
  check_lines+=("$(printf '  %6d keys  %6.2f s' "$keys" "${check_seconds[$keys]}")")
done
per_thousand=$(awk -v a="${check_seconds[1000]}" -v b="${check_seconds[80000]}" 'BEGIN { printf "%.0f", (b - a) / 79 * 1000 }')

# orlendi-play: an hour of play in a copy of the example's game folder with
# the shipped Orlendi.ini; for the fades, seven elements shown in combat
# (without a linger) and combat turned every second.
play=build/mingw/tools/play/orlendi-play.exe
shipped_game=$work/play-shipped
fading_game=$work/play-fading
for game in "$shipped_game" "$fading_game"; do
  mkdir -p "$game"
  cp -r build/mingw/tools/play/example/Data "$game/"
  rm -f "$game/Data/Kelvar/Plugins/OrlendiCustom.ini"
done
{
  printf '[Global]\ntLinger=0\n'
  for section in TopCenterGroup BottomLeftGroup RightMeters CenterGroup HitAndKillIndicator RolloverWidget \
    EnemyHealthHolder; do
    printf '[%s]\nbShowInCombat=1\n' "$section"
  done
  printf '[FloatingQuestMarkerBase]\nbShowInCombat=0\n[SocialCommandIcons]\nbShowInCombat=0\n'
} >"$fading_game/Data/Kelvar/Plugins/OrlendiCustom.ini"
printf 'load\nat 60m\n' >"$work/idle.scenario"
printf 'load\nkey down 0x52\nat 60m\n' >"$work/weapon-key.scenario"
printf 'load\nkey down 0x41\nat 60m\n' >"$work/other-key.scenario"
{
  printf 'load\n'
  for ((second = 11; second < 3600; ++second)); do
    if ((second % 2)); then state=on; else state=off; fi
    printf 'at %ds combat %s\n' "$second" "$state"
  done
  printf 'at 60m\n'
} >"$work/fades.scenario"
play_lines=()
for run in "nothing held|$shipped_game|idle" "the weapon-usage key R held|$shipped_game|weapon-key" \
  "another key (A) held|$shipped_game|other-key" "7 fades a second|$fading_game|fades"; do
  IFS='|' read -r what game scenario <<<"$run"
  play_lines+=("$(printf '  %-30s %6.2f s' "$what" "$(timed 1 wine "$play" --game "$game" "$work/$scenario.scenario")")")
done

# scripts/play.sh run again with nothing changed, beside the play it makes:
# what it adds is its own, the set-up it no longer repeats.
again=$(timed 1 bash scripts/play.sh)
example_alone=$(timed 1 wine "$play" --game build/mingw/example --svg "$work/example.svg" --html "$work/example.html" \
  build/mingw/example/example.scenario)

# The workbench's page: its size, its time to interactive, on a 30-minute
# play of the soak too (tests/soak/soak_play.cpp: frames of 8 to 50 ms in a
# drawn order, an episode of every kind every second or two, drawn from a
# seed, with its OrlendiCustom.ini), and what a frame costs it.
wine build/mingw/tests/soak/soak_play.exe "Z:${work//\//\\}" --minutes 30 31 >/dev/null
mv "$work/seed-31.ini" "$work/OrlendiCustom.ini"
workbench=$(/usr/bin/python3 bench/workbench_bench.py --page build/mingw/workbench/tools/workbench/orlendi-workbench.html \
  --custom "$work/OrlendiCustom.ini" --scenario "$work/seed-31.scenario" --runs "$runs")

machine="$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(nproc) cores, $(wine --version)"
figures=$(
  printf '%s\n\n' "$table"
  printf 'Tools: wall time of the command under Wine, its start included, the median of %d runs.\n' "$runs"
  printf 'orlendi-check --quiet, an OrlendiCustom.ini of unknown keys beside the shipped Orlendi.ini:\n'
  printf '%s\n' "${check_lines[@]}"
  printf '  each 1,000 keys more: %s ms\n' "$per_thousand"
  printf 'orlendi-play, an hour of play with the shipped Orlendi.ini:\n'
  printf '%s\n' "${play_lines[@]}"
  printf 'scripts/play.sh again, nothing changed:  %.2f s; the play it makes, alone: %.2f s\n' "$again" "$example_alone"
  printf '\n%s\n' "$workbench"
  printf '\nMachine: %s\n' "$machine"
)
printf '%s\n' "$figures"

if $readme; then
  # Everything between the two marker lines is replaced; the markers stay.
  awk -v figures="$figures" '
    /^<!-- performance:begin/ { print; print "```text"; print figures; print "```"; skip = 1; next }
    /^<!-- performance:end/ { skip = 0 }
    !skip { print }
  ' README.md >"$work/README.md"
  grep -q '^<!-- performance:begin' README.md || { echo "README.md has no performance block" >&2; exit 1; }
  cp "$work/README.md" README.md
  echo "README.md: performance block rewritten"
fi
