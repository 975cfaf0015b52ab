#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build (./zelvo.sh fuzz) for SECONDS each, on its seeds from
# fuzz/seeds/<target>/ and the corpus earlier runs grew, with its dictionary when it has one.
# SECONDS 0 replays each seed once and mutates nothing: a check that gives the same answer every
# time, for CI.
# Stops at the first finding: the input is left in <build>/fuzz-findings/ and named.
set -euo pipefail
build=${1:?fuzz build folder}
seconds=${2:-60}
src=$(cd "$(dirname "$0")/.." && pwd)/fuzz
export LC_ALL=de_DE.UTF-8 LANG=de_DE.UTF-8 QT_QPA_PLATFORM=offscreen
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$src/ubsan.supp"
# The leaks that system libraries keep are the same as in the sanitizer run of the suite.
export LSAN_OPTIONS="suppressions=$src/../scripts/sanitizers/lsan.supp:print_suppressions=0"
findings=$build/fuzz-findings
mkdir -p "$findings"
status=0
for exe in "$build"/fuzz/*Fuzzer; do
  [ -x "$exe" ] || continue
  name=$(basename "$exe")
  corpus=$build/fuzz-corpus/$name
  log=$build/fuzz-logs/$name.log
  mkdir -p "$corpus" "$(dirname "$log")"
  args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
        -artifact_prefix="$findings/$name-")
  [ -f "$src/dict/$name.dict" ] && args+=(-dict="$src/dict/$name.dict")
  if [ "$seconds" = 0 ]; then
    inputs=("$src/seeds/$name"/*)
  else
    inputs=("$corpus" "$src/seeds/$name")
  fi
  if "$exe" "${args[@]}" "${inputs[@]}" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    if [ "$seconds" = 0 ]; then
      echo "$name: ${#inputs[@]} seeds replayed, no finding"
    else
      echo "$name: ${runs:-?} runs in ${seconds} s, no finding"
    fi
  else
    tail -n 40 "$log"
    echo "$name: FINDING, input kept in $(ls -t "$findings"/"$name"-* 2>/dev/null | head -n 1) (log: $log)"
    status=1
  fi
done
exit $status
