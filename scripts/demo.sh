#!/usr/bin/env bash
# Starts the reference server with demo data on loopback port 80 and the built
# program in its developer mode ("localhost"), which talks to that port. With a
# display the program simply runs. Without one, zelvo-demo (the same program
# with a scripted operator) runs under Xvfb and walks the counter's work: login,
# tickets, preview, printing, check, menu, options, designer, the sales page and
# tickets on 80 mm roll paper, and the log off with its shift report. It leaves a screenshot of each step, the printed
# PDF, the roll tickets saved as PDF and the day's sales as CSV and workbook in
# build/screenshots/ and ends by
# itself: status 0 when the walk came through, otherwise the failing step is
# named.
#   ZELVO_DEMO_SHOTS      folder for the screenshots instead of build/screenshots
#   ZELVO_DEMO_PEAK_RSS   file that receives the walk's peak resident memory in KB
set -euo pipefail
build=${1:?build folder}
root=$(cd "$(dirname "$0")/.." && pwd)
program=$build/app/zelvo
driver=$build/demo/zelvo-demo
refserver=$build/refserver/zelvo-refserver
shots=${ZELVO_DEMO_SHOTS:-$build/screenshots}
# The whole walk takes well under a minute; beyond this it hangs.
walk_timeout=300

export LC_ALL=de_DE.UTF-8 LANG=de_DE.UTF-8

# The program keeps its database next to itself and its log in the documents
# folder: it runs from a folder of its own, with a home of its own.
run=$(mktemp -d "${TMPDIR:-/tmp}/zelvo-demo.XXXXXX")
mkdir -p "$run/home"
mkdir -m 700 "$run/runtime"
export HOME=$run/home XDG_RUNTIME_DIR=$run/runtime

server=
cups=
cleanup() {
  for pid in $server $cups; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$run"
}
trap cleanup EXIT

"$refserver" --demo --host 127.0.0.1 --port 80 --db "$run/refserver.db" >"$run/refserver.out" 2>"$run/refserver.err" &
server=$!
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
  cp "$program" "$run/zelvo"
  "$run/zelvo" localhost
  exit 0
fi

# The driver is the program itself; under the program's name it keeps its
# files as the program does.
cp "$driver" "$run/zelvo"
mkdir -p "$shots"
rm -f "$shots"/[0-9]*.png "$shots/tickets.pdf" "$shots/tickets-roll.pdf" "$shots"/Verkaeufe-*.csv "$shots"/Verkaeufe-*.xlsx

# The printer: a private CUPS whose default queue writes PDF files. It needs
# root; otherwise the program sees no printer at all (never a real one) and
# the demo shows how it reports that.
printer_flag=
pdf_dir=
if [ "$(id -u)" = 0 ]; then
  "$root/scripts/test-services/run-cups-pdf.sh" 0 $((walk_timeout + 120)) >"$run/cups.out" 2>"$run/cups.err" &
  cups=$!
  for _ in $(seq 1 600); do
    grep -q '^READY ' "$run/cups.out" 2>/dev/null && break
    kill -0 "$cups" 2>/dev/null || break
    sleep 0.1
  done
  if read -r _ port pdf_dir _ < <(grep '^READY ' "$run/cups.out"); then
    export CUPS_SERVER=127.0.0.1:$port
    printer_flag=--printer
    echo "demo: default printer: a CUPS PDF queue on 127.0.0.1:$port"
  else
    echo "demo: CUPS did not start, printing will fail:" >&2
    cat "$run/cups.err" >&2
    pdf_dir=
  fi
else
  echo "demo: not root, so no private CUPS printer: the program will report that it cannot print"
fi
if [ -z "$printer_flag" ]; then
  # Nothing listens there.
  export CUPS_SERVER=127.0.0.1:9
fi

measure=()
if [ -n "${ZELVO_DEMO_PEAK_RSS:-}" ]; then
  measure=(/usr/bin/time -f %M -o "$ZELVO_DEMO_PEAK_RSS")
fi
status=0
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1320x24" \
  timeout --kill-after=10 "$walk_timeout" "${measure[@]}" "$run/zelvo" "$shots" $printer_flag || status=$?
if [ "$status" = 124 ] || [ "$status" = 137 ]; then
  echo "demo: the walk did not end within $walk_timeout s" >&2
fi

if [ -n "$pdf_dir" ] && [ "$status" = 0 ]; then
  pdf=
  for _ in $(seq 1 600); do
    pdf=$(find "$pdf_dir" -name '*.pdf' -size +0 -print -quit)
    [ -n "$pdf" ] && break
    sleep 0.1
  done
  if [ -z "$pdf" ]; then
    echo "demo: the printer produced no PDF" >&2
    status=1
  else
    # cups-pdf writes the file in place: it is done when its size holds.
    size=-1
    while [ "$size" != "$(stat -c %s "$pdf")" ]; do
      size=$(stat -c %s "$pdf")
      sleep 0.5
    done
    cp "$pdf" "$shots/tickets.pdf"
    echo "demo: printed PDF saved to $shots/tickets.pdf"
  fi
fi
[ "$status" = 0 ] && echo "demo: done, screenshots in $shots"
exit "$status"
