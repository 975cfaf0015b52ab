#!/usr/bin/env bash
# The Windows build's proof under Wine: the unit suites that need no Linux service, cross-built
# in build-windows/ (./zelvo.sh windows builds them), run by CTest under Wine beside an X server
# of their own; then the black-box walk of the Windows program (scripts/windows/walk.sh).
#   scripts/windows/test.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$root/build-windows
[ -x "$(command -v wine)" ] && [ -d "$build/bin" ] || { echo "windows-test: run ./zelvo.sh windows first" >&2; exit 1; }

export LC_ALL=de_DE.UTF-8 LANG=de_DE.UTF-8 WINEPREFIX=$build/wine WINEDEBUG=-all
# The first start of a Wine prefix sets it up for a minute; it is the build's own and stays.
xvfb-run -a -s "-screen 0 1280x1024x24" sh -c '
  wineboot --init >/dev/null 2>&1 || true
  cd "$1" && ctest --output-on-failure --timeout 300 --parallel "$2"
' windows-test "$build" "$(($(nproc) < 6 ? $(nproc) : 6))"

# The walk prints on a private CUPS, which needs root.
if [ "$(id -u)" = 0 ]; then
  "$root/scripts/windows/walk.sh"
else
  sudo "$root/scripts/windows/walk.sh"
fi
