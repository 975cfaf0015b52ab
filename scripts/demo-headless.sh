#!/usr/bin/env bash
# Runs inside Xvfb: starts the program, waits for its window, takes screenshots, ends it.
set -euo pipefail
program=${1:?program}
shots=${2:?screenshot folder}

"$program" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT

window=""
for _ in $(seq 1 100); do
  window=$(xdotool search --sync --limit 1 --name '^Zelvo' 2>/dev/null || true)
  [ -n "$window" ] && break
  sleep 0.2
done
if [ -z "$window" ]; then
  echo "demo: the program window did not appear" >&2
  exit 1
fi
sleep 2
import -window root "$shots/home.png"
echo "demo: screenshot saved to $shots/home.png"
kill $pid
wait $pid 2>/dev/null || true
