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

# Every test runs once. Should Wine fail to start a process (without its
# preloader it does now and then; scripts/setup.sh installs it), that test
# fails within milliseconds without a line of output (a test program always
# writes one first). Only such failures run a second time, and each one that
# passes then is named, so a flaky test shows; any other failure fails the run.
results="$root/build/mingw/test-results.xml"
second_results="$root/build/mingw/test-results-second-run.xml"
failed_log="$root/build/mingw/Testing/Temporary/LastTestsFailed.log"
unstarted_limit_seconds=1
rm -f "$results" "$second_results" "$failed_log"
if ctest --preset mingw -j "$jobs" --output-junit "$results"; then
  exit 0
fi
[ -f "$results" ] && [ -f "$failed_log" ] || exit 1

# Reading CTest's JUnit file, one <testcase ...> start tag a line: an
# attribute's value, and a test name as CTest writes it.
junit_awk='
  function attribute(line, key) {
    if (!match(line, " " key "=\"[^\"]*\"")) return ""
    return unescape(substr(line, RSTART + length(key) + 3, RLENGTH - length(key) - 4))
  }
  function unescape(text) {
    gsub(/&lt;/, "<", text); gsub(/&gt;/, ">", text); gsub(/&quot;/, "\"", text)
    gsub(/&apos;/, "\047", text); gsub(/&amp;/, "\\&", text)
    return text
  }
  function starts_case(line) { return line ~ /^[ \t]*<testcase / }
'

# One line per failed test: "retry NUMBER NAME" for a process that never
# started, "fail NUMBER NAME" for any other failure. The JUnit file gives each
# test's time and output by name, the failed-tests log its number.
verdicts=$(awk -v limit="$unstarted_limit_seconds" "$junit_awk"'
  function close_case() {
    if (name != "" && status == "fail" && !output && time + 0 < limit + 0) unstarted[name] = 1
    name = ""
  }
  FNR == NR {
    if (starts_case($0)) {
      close_case()
      name = attribute($0, "name"); time = attribute($0, "time"); status = attribute($0, "status")
      output = 0
    } else if ($0 ~ /^[ \t]*<system-out>/ && $0 !~ /^[ \t]*<system-out><\/system-out>[ \t]*$/) {
      output = 1
    } else if ($0 ~ /^[ \t]*<\/testcase>/) {
      close_case()
    }
    next
  }
  {
    colon = index($0, ":")
    number = substr($0, 1, colon - 1); test = substr($0, colon + 1)
    print ((test in unstarted) ? "retry " : "fail ") number " " test
  }
' "$results" "$failed_log")

if [ -z "$verdicts" ] || grep -q '^fail ' <<<"$verdicts"; then
  exit 1
fi
echo
echo "Failed without starting (no output, under ${unstarted_limit_seconds} s), run a second time:"
sed 's/^retry [0-9]* /  /' <<<"$verdicts"
numbers=$(awk '{ printf ",%s", $2 }' <<<"$verdicts")
status=0
ctest --preset mingw -j "$jobs" -I "0,0,0$numbers" --output-junit "$second_results" || status=$?
# Named whether or not the second run passed as a whole.
if [ -f "$second_results" ]; then
  awk "$junit_awk"'
    starts_case($0) && attribute($0, "status") == "run" {
      print "passed only on a second run: " attribute($0, "name")
    }
  ' "$second_results"
fi
exit "$status"
