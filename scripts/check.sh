#!/usr/bin/env bash
# Runs the whole suite on the sanitizer build (./zelvo.sh check). Every process the tests start
# (the program, the reference server, the demo) inherits the options below, so a report in any
# of them ends that process and lands in the build folder's sanitizer-reports/; one report there
# fails the run even where the test that started the process would not notice.
set -euo pipefail
build=${1:?build folder}
root=$(cd "$(dirname "$0")/.." && pwd)
suppressions=$root/scripts/sanitizers
reports=$build/sanitizer-reports
rm -rf "$reports"
mkdir -p "$reports"

export ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1:log_path=$reports/asan:log_exe_name=1"
export LSAN_OPTIONS="suppressions=$suppressions/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$suppressions/ubsan.supp:log_path=$reports/ubsan:log_exe_name=1"
export LC_ALL=de_DE.UTF-8 LANG=de_DE.UTF-8 QT_QPA_PLATFORM=offscreen

status=0
(cd "$build" && ctest --output-on-failure --timeout 600 --parallel "$(nproc)") || status=$?
for report in "$reports"/*; do
  [ -e "$report" ] || continue
  echo "== sanitizer report $(basename "$report")" >&2
  cat "$report" >&2
  status=1
done
exit "$status"
