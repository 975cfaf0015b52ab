#!/usr/bin/env bash
# Runs every benchmark program; each prints its ratios against the baseline it measures itself.
set -euo pipefail
build=${1:?build folder}
export LC_ALL=de_DE.UTF-8 LANG=de_DE.UTF-8 QT_QPA_PLATFORM=offscreen
for b in "$build"/bench/*/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.2
done
