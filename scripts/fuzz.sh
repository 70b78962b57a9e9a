#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ natively with clang (libFuzzer, address and
# undefined-behaviour sanitizers) and runs each for SECONDS (default 60) on a
# corpus in build/fuzz/corpus/, seeded from fuzz/seeds/, the shipped ini, the
# example scenario and ini. A finding stops the run with the fuzzer's report
# and the input that caused it (build/fuzz/crash-*).
#   bash scripts/fuzz.sh [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
seconds=${1:-60}
bash scripts/setup.sh

out=build/fuzz
mkdir -p "$out"
flags=(-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all
       -Wall -Wextra -Werror -Isrc -Itools/check -Itools/play -Ifuzz)
# The platform under the check and the settings load, natively: a model of the
# game's profile reader over in-memory files, and the Windows-1252 code page.
native="fuzz/reader_model.cpp fuzz/native_code_page.cpp"
settings="src/config/ini_values.cpp src/config/settings_table.cpp src/config/settings_file.cpp src/config/global_settings.cpp src/config/element_settings.cpp
          src/config/element_motion.cpp src/state/locks.cpp src/host/this_thread.cpp fuzz/native_ini_file.cpp"
judging="tools/check/ini_scan.cpp tools/check/ini_encoding.cpp tools/check/key_names.cpp
         tools/check/closest_name.cpp tools/check/config_check.cpp tools/check/check_report.cpp
         src/config/menu_name_table.cpp"
declare -A sources=(
  [ini_values]="fuzz/ini_values_fuzz.cpp src/config/ini_values.cpp"
  [ini_scan]="fuzz/ini_scan_fuzz.cpp tools/check/ini_scan.cpp tools/check/ini_encoding.cpp $native"
  [scenario]="fuzz/scenario_fuzz.cpp tools/play/scenario.cpp src/config/menu_name_table.cpp tools/check/closest_name.cpp"
  [check]="fuzz/check_fuzz.cpp $judging $settings $native"
  [motion]="fuzz/motion_fuzz.cpp $settings $native"
  [rules]="fuzz/rules_fuzz.cpp src/visibility/rules.cpp src/visibility/rule_texts.cpp src/config/settings_table.cpp src/config/ini_values.cpp"
)
targets=(ini_values ini_scan scenario check motion rules)

# Seeds beyond fuzz/seeds/: each value of the shipped ini, the shipped and
# example files whole.
seed() {
  local target=$1 corpus=$out/corpus/$1
  mkdir -p "$corpus"
  cp fuzz/seeds/"$target"/* "$corpus"/
  case $target in
    ini_values)
      local n=0
      grep -h '=' dist/Orlendi.ini tools/play/example/Data/Kelvar/Plugins/OrlendiCustom.ini | grep -v '^;' |
        while IFS= read -r line; do
          n=$((n + 1))
          printf '%s' "${line#*=}" > "$corpus/shipped-$n"
        done ;;
    ini_scan)
      cp dist/Orlendi.ini "$corpus/shipped-Orlendi.ini"
      cp tools/play/example/Data/Kelvar/Plugins/OrlendiCustom.ini "$corpus/example-OrlendiCustom.ini" ;;
    scenario)
      cp tools/play/example/example.scenario "$corpus/example.scenario" ;;
    check|motion)
      # Two files in one input: a byte of which are there (1 Orlendi.ini, 2
      # OrlendiCustom.ini), Orlendi.ini, a byte 0x1F, OrlendiCustom.ini.
      local custom=tools/play/example/Data/Kelvar/Plugins/OrlendiCustom.ini
      { printf '\x03'; cat dist/Orlendi.ini; printf '\x1f'; cat "$custom"; } > "$corpus/shipped-and-example"
      { printf '\x01'; cat dist/Orlendi.ini; } > "$corpus/shipped-only"
      { printf '\x02\x1f'; cat "$custom"; } > "$corpus/example-only" ;;
  esac
}

status=0
for target in "${targets[@]}"; do
  # shellcheck disable=SC2086
  clang++ "${flags[@]}" ${sources[$target]} -o "$out/$target"
  seed "$target"
  echo "fuzzing $target for ${seconds}s"
  if ! (cd "$out" && ./"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        corpus/"$target" 2>"$target.log"); then
    tail -n 40 "$out/$target.log"
    status=1
  else
    grep -E '^stat::number_of_executed_units' "$out/$target.log" | sed "s/^/  $target /" || true
  fi
done
exit "$status"
