#!/usr/bin/env bash
# Runs every benchmark program (build/bench/*/bench_*); each prints its figures
# as ratios against a baseline it measures in the same run and reports them
# with their goals (bench/common/RatioReporter.h). Ends with one table of all
# of them. Exits non-zero when a benchmark program fails, not when a goal is missed.
# Every benchmark runs on two processors, 0 and 1 (ZELVO_BENCH_CPUS names others), the programs
# and servers it starts with it, so that builds beside it do not share them.
set -uo pipefail
build=${1:?build folder}
cpus=${ZELVO_BENCH_CPUS:-0,1}
export LC_ALL=de_DE.UTF-8 LANG=de_DE.UTF-8 QT_QPA_PLATFORM=offscreen

ratios=$(mktemp "${TMPDIR:-/tmp}/zelvo-bench-ratios.XXXXXX")
trap 'rm -f "$ratios"' EXIT
export ZELVO_BENCH_RATIOS=$ratios

failed=()
for b in "$build"/bench/*/bench_*; do
  # The build also leaves folders such as bench_core_autogen there.
  [ -f "$b" ] && [ -x "$b" ] || continue
  name=$(basename "$b")
  echo "== $name"
  # Five repetitions in random order across a program's benchmarks, reported as
  # medians: a slow spell of the machine then falls on measure and baseline alike.
  if ! taskset -c "$cpus" "$b" --benchmark_min_time=0.2 --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
    --benchmark_display_aggregates_only=true; then
    echo "== $name failed" >&2
    failed+=("$name")
  fi
done

# The Windows program's start-up under Wine, where ./zelvo.sh windows left its program folder.
windows=$(cd "$(dirname "$0")/.." && pwd)/build-windows
if [ -x "$build/bench/startup/bench_startup" ] && [ -f "$windows/bin/startup_bare_window.exe" ] &&
  [ -f "$windows/deploy/zelvo.exe" ] && command -v wine >/dev/null; then
  echo "== bench_startup --windows"
  if ! taskset -c "$cpus" "$build/bench/startup/bench_startup" --runs 9 --windows "$windows/deploy" "$windows/bin/startup_bare_window.exe"; then
    echo "== bench_startup --windows failed" >&2
    failed+=("bench_startup --windows")
  fi
fi

echo
echo "== Ratios against the baselines of the same run (smaller is faster), and the soak's memory growth in MB"
LC_ALL=C awk -F '\t' '
  BEGIN { w = length("measure") }
  { name[NR] = $1; ratio[NR] = $2; goal[NR] = $3; if (length($1) > w) w = length($1) }
  END {
    printf "%-" w "s  %6s  %6s  %s\n", "measure", "ratio", "goal", "holds"
    for (i = 1; i <= NR; i++) {
      g = goal[i] + 0 > 0 ? sprintf("%.1f", goal[i]) : "-"
      if (ratio[i] == "-") h = goal[i] + 0 > 0 ? "no figure" : "-"
      else if (goal[i] + 0 > 0) h = ratio[i] + 0 <= goal[i] + 0 ? "yes" : "no"
      else h = "-"
      printf "%-" w "s  %6s  %6s  %s\n", name[i], ratio[i], g, h
    }
  }' "$ratios"

if [ ${#failed[@]} -gt 0 ]; then
  echo "benchmark programs that failed: ${failed[*]}" >&2
  exit 1
fi
