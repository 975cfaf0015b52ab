#!/usr/bin/env bash
# Starts the built program. With a display it simply runs; without one it runs
# under Xvfb, saves screenshots to build/screenshots/ and ends by itself.
set -euo pipefail
build=${1:?build folder}
root=$(cd "$(dirname "$0")/.." && pwd)
program=$build/app/zelvo
shots=$build/screenshots

export LC_ALL=de_DE.UTF-8 LANG=de_DE.UTF-8

if [ -n "${DISPLAY:-}" ]; then
  exec "$program" "$@"
fi

mkdir -p "$shots"
exec xvfb-run -a -s "-screen 0 1280x1100x24" "$root/scripts/demo-headless.sh" "$program" "$shots"
