#!/usr/bin/env bash
# The Windows program walked under Wine, on an X server of its own, against the Linux reference
# server in the developer mode ("localhost", port 80), printing on a private cups-pdf queue:
# login, the update the server offers declined, the catalogue, three tickets bought, previewed and
# printed, the check of a code, the cancel with its question, the sales page, the log off; then the
# next login installs the signed update (the program folder of build-windows/deploy, signed with
# the development key) and the program restarts as the update's zelvo.exe, which logs in by
# itself. The scripted operator is demo/'s, cross-built: the program itself with the operator
# inside, under the program's name in a copy of the program folder, so that the update replaces
# it by the real zelvo.exe. From outside this script then checks that the printed PDF carries the
# codes the server sold, that zelvo.exe is the update's, and that the new program runs and has
# logged in. Screenshots win-*.png go beside the Linux demo's (build/screenshots).
#   scripts/windows/walk.sh            (as root: the private CUPS needs it)
#   ZELVO_DEMO_SHOTS   folder for the screenshots instead of build/screenshots
#   ZELVO_WALK_KEEP    set: the run's folder stays (the program folder with its database and the
#                      log inside it, the server's database), for a look after a failure
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$root/build-windows
linux=$root/build
refserver=$linux/refserver/zelvo-refserver
shots=${ZELVO_DEMO_SHOTS:-$linux/screenshots}
# Newer than any development build, which knows no place among the releases.
word=2701010000
# The walk takes a minute or two; beyond this it hangs.
walk_timeout=420

say() { echo "windows walk: $*"; }
program=
fail() {
  echo "windows walk: $*" >&2
  # The program's own log says why.
  if [ -n "$program" ] && compgen -G "$program/log/*.log" >/dev/null; then
    echo "windows walk: the end of the program's log:" >&2
    tail -n 25 "$program"/log/*.log >&2
  fi
  exit 1
}

[ -x "$build/bin/zelvo-demo.exe" ] && [ -x "$build/deploy/zelvo.exe" ] ||
  fail "run ./zelvo.sh windows first"

# The developer mode's server listens on port 80: in a network namespace of its own the port is
# free whatever else runs here. The reference server is a Linux program of the Linux build.
if [ "${ZELVO_WALK_NETWORK:-}" != own ]; then
  if [ ! -x "$refserver" ]; then
    say "building the reference server in $linux"
    cmake -S "$root" -B "$linux" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$linux" --target zelvo-refserver --parallel "$(nproc)" >/dev/null
  fi
  ZELVO_WALK_NETWORK=own exec "$root/scripts/test-services/own-network.sh" "$0" "$@"
fi

run=$(mktemp -d "${TMPDIR:-/tmp}/zelvo-winwalk.XXXXXX")
# A Wine prefix of the walk's own beside the unit suites' (printers and fonts differ), kept
# between runs: setting one up takes a minute. Its home is an empty folder of the build, so that
# the Windows user's folders are plain folders inside the prefix.
export WINEPREFIX=$build/wine-walk HOME=$build/wine-walk-home WINEDEBUG=-all
# No debugger on a crash, no offer to install Mono or Gecko.
export WINEDLLOVERRIDES="winedbg.exe=d;mscoree=d;mshtml=d"
export LC_ALL=de_DE.UTF-8 LANG=de_DE.UTF-8
mkdir -p "$HOME" "$shots"

pids=()
cleanup() {
  wineserver -k 2>/dev/null || true
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  [ -n "${ZELVO_WALK_KEEP:-}" ] || rm -rf "$run"
}
trap cleanup EXIT

# An X server that does not reset when its last client leaves (the old program ends before the
# new one connects).
Xvfb -displayfd 1 -noreset -nolisten tcp -screen 0 1920x1320x24 >"$run/xvfb.out" 2>"$run/xvfb.err" &
pids+=($!)
for _ in $(seq 1 100); do
  [ -s "$run/xvfb.out" ] && break
  sleep 0.1
done
[ -s "$run/xvfb.out" ] || fail "Xvfb does not start: $(cat "$run/xvfb.err")"
export DISPLAY=:$(head -n 1 "$run/xvfb.out")

"$root/scripts/test-services/run-cups-pdf.sh" 0 $((walk_timeout + 120)) >"$run/cups.out" 2>"$run/cups.err" &
pids+=($!)

mkdir -p "$run/updates"
(cd "$build/deploy" && zip -q -r -X "$run/updates/zelvo-$word.zip" .)
"$refserver" --demo --host 127.0.0.1 --port 80 --db "$run/refserver.db" --updates-dir "$run/updates" \
  --offer-all "zelvo-$word.zip" --offer-platform Windows \
  --sign-key "$root/scripts/test-services/dev-release-key.pem" >"$run/refserver.out" 2>"$run/refserver.err" &
pids+=($!)

# What one of our stale runs may have left of the prefix's processes goes.
wineserver -k 2>/dev/null || true
if [ ! -f "$WINEPREFIX/.zelvo-walk" ]; then
  say "setting up the Wine prefix $WINEPREFIX"
  rm -rf "$WINEPREFIX"
  wineboot --init >/dev/null 2>&1 || true
  # Wine's PostScript driver fails on Debian's URW fonts: the printer fonts are Liberation.
  wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Arial /d 'Liberation Sans' /f >/dev/null 2>&1
  wineserver -w
  touch "$WINEPREFIX/.zelvo-walk"
fi

for _ in $(seq 1 100); do
  grep -q '^REFSERVER_PORT=' "$run/refserver.out" 2>/dev/null && break
  sleep 0.1
done
grep -q '^REFSERVER_PORT=' "$run/refserver.out" || fail "the reference server does not start: $(cat "$run/refserver.err")"
for _ in $(seq 1 600); do
  grep -q '^READY ' "$run/cups.out" 2>/dev/null && break
  sleep 0.1
done
read -r _ cups_port pdf_dir _ < <(grep '^READY ' "$run/cups.out") ||
  fail "CUPS does not start: $(cat "$run/cups.err")"
# Wine hands the program CUPS's queues; the default printer follows CUPS's.
export CUPS_SERVER=127.0.0.1:$cups_port

# The program folder: the deployed one, with the scripted operator as zelvo.exe.
program=$run/program
cp -r "$build/deploy" "$program"
cp "$build/bin/zelvo-demo.exe" "$program/zelvo.exe"
rm -f "$shots"/win-*

say "walking zelvo.exe under Wine on $DISPLAY, printer on CUPS 127.0.0.1:$cups_port"
status=0
# Into a file: the restarted program inherits the output and would hold a pipe open.
(cd "$program" && timeout --kill-after=10 "$walk_timeout" wine "$program/zelvo.exe" "$(winepath -w "$shots")" \
  --printer --update --shot-prefix=win-) >"$run/walk.out" 2>"$run/walk.err" || status=$?
tr -d "\r" <"$run/walk.out" | sed "s/^/  /"
[ "$status" = 0 ] || fail "the walk failed (status $status): $(grep -v '^$' "$run/walk.err" | tail -n 20)"

inspect() { # PATH: the reference server's record as JSON
  # Straight to the server, whatever proxy the environment names.
  python3 -c 'import sys, urllib.request as u; print(u.build_opener(u.ProxyHandler({})).open("http://127.0.0.1:80/_refserver/" + sys.argv[1]).read().decode())' "$1"
}

# The printed job: cups-pdf's PDF of what the program sent carries the codes the server sold.
codes=$(sed -n 's/^demo:   ticket codes: //p' "$run/walk.out" | tr -d ',\r')
[ -n "$codes" ] || fail "the walk named no ticket codes"
pdf=
for _ in $(seq 1 600); do
  pdf=$(find "$pdf_dir" -name '*.pdf' -size +0 -print -quit)
  [ -n "$pdf" ] && break
  sleep 0.1
done
[ -n "$pdf" ] || fail "the printer produced no PDF"
size=-1
while [ "$size" != "$(stat -c %s "$pdf")" ]; do
  size=$(stat -c %s "$pdf")
  sleep 0.5
done
cp "$pdf" "$shots/win-tickets.pdf"
text=$(pdftotext "$pdf" -)
for code in $codes; do
  grep -q "$code" <<<"$text" || fail "the printed PDF lacks the sold code $code ($shots/win-tickets.pdf)"
done
say "the printed PDF carries the sold codes $codes: $shots/win-tickets.pdf"

# The update: zelvo.exe is the deployed program now, which runs and has logged in by itself
# (the operator logged in twice; nobody typed the third login).
cmp -s "$program/zelvo.exe" "$build/deploy/zelvo.exe" || fail "zelvo.exe is not the update's program"
logins=
for _ in $(seq 1 120); do
  logins=$(inspect logins)
  [ "$(python3 -c 'import json, sys; print(len(json.loads(sys.argv[1])))' "$logins")" -ge 3 ] && break
  sleep 0.5
done
python3 - "$logins" <<'PY' || fail "the restarted program did not log in by itself: $logins"
import json, sys
logins = json.loads(sys.argv[1])
assert len(logins) == 3 and all(l["ok"] and l["user"] == "demo@zelvo.example" for l in logins)
assert logins[2]["password_fingerprint"] == logins[0]["password_fingerprint"]
PY
window=
for _ in $(seq 1 60); do
  window=$(xdotool search --onlyvisible --name '^Zelvo$' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
  sleep 0.5
done
[ -n "$window" ] || fail "the restarted program shows no window"
# The picture once it holds still: the start and its slides have ended.
last= same=0
for _ in $(seq 1 60); do
  import -window root "$run/restarted.png"
  now=$(md5sum <"$run/restarted.png")
  if [ "$now" = "$last" ]; then
    same=$((same + 1))
    [ "$same" -ge 2 ] && break
  else
    same=0
  fi
  last=$now
  sleep 0.5
done
eval "$(xdotool getwindowgeometry --shell "$window")"
convert "$run/restarted.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$shots/win-16-restarted.png"
# The login frame and the update frame darken the whole window: the restarted program shows the
# home page as bright as the walk's, nearer to it than to either of them.
brightness() { convert "$1" -colorspace Gray -format '%[fx:mean]' info:; }
python3 - "$(brightness "$shots/win-16-restarted.png")" "$(brightness "$shots/win-02-home.png")" \
  "$(brightness "$shots/win-01-login.png")" "$(brightness "$shots/win-02-update-offer.png")" <<'PY' ||
import sys
restarted, home, login, offer = map(float, sys.argv[1:])
assert restarted > (home + max(login, offer)) / 2
PY
  fail "the restarted program does not show the home page: $shots/win-16-restarted.png"
say "the update's zelvo.exe runs and logged in by itself: $shots/win-16-restarted.png"
say "done, screenshots in $shots (win-*.png)"
