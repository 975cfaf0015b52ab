#!/usr/bin/env bash
# Starts the reference server with demo data on loopback port 80 and the built
# program in its developer mode ("localhost"), which talks to that port. With a
# display the program simply runs; without one it runs under Xvfb, logs in as
# the demo operator, saves screenshots to build/screenshots/ and ends by itself.
set -euo pipefail
build=${1:?build folder}
root=$(cd "$(dirname "$0")/.." && pwd)
program=$build/app/zelvo
refserver=$build/refserver/zelvo-refserver
shots=$build/screenshots

export LC_ALL=de_DE.UTF-8 LANG=de_DE.UTF-8

# The program keeps its database next to itself and its log in the documents
# folder: it runs from a folder of its own, with a home of its own.
run=$(mktemp -d "${TMPDIR:-/tmp}/zelvo-demo.XXXXXX")
cp "$program" "$run/zelvo"
mkdir -p "$run/home"
export HOME=$run/home

"$refserver" --demo --host 127.0.0.1 --port 80 --db "$run/refserver.db" >"$run/refserver.out" 2>"$run/refserver.err" &
server=$!
cleanup() {
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  rm -rf "$run"
}
trap cleanup EXIT
for _ in $(seq 1 50); do
  grep -q '^REFSERVER_PORT=' "$run/refserver.out" 2>/dev/null && break
  if ! kill -0 "$server" 2>/dev/null; then
    echo "demo: the reference server did not start (is port 80 taken?):" >&2
    cat "$run/refserver.err" >&2
    exit 1
  fi
  sleep 0.1
done
echo "demo: reference server on http://127.0.0.1:80, operator demo@zelvo.example / zelvo-demo"

if [ -n "${DISPLAY:-}" ]; then
  "$run/zelvo" localhost
  exit 0
fi

mkdir -p "$shots"
xvfb-run -a -s "-screen 0 1920x1320x24" "$root/scripts/demo-headless.sh" "$run/zelvo" "$shots"
