#!/usr/bin/env bash
# Runs inside Xvfb: starts the program in its developer mode, takes a
# screenshot of the login frame, logs in as the demo operator with the
# keyboard, takes one of the home page and closes the program with its
# "Beenden" button.
set -euo pipefail
program=${1:?program}
shots=${2:?screenshot folder}
user=${ZELVO_DEMO_USER:-demo@zelvo.example}
password=${ZELVO_DEMO_PASSWORD:-zelvo-demo}

"$program" localhost &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT

window=""
for _ in $(seq 1 100); do
  window=$(xdotool search --onlyvisible --limit 1 --name '^Zelvo' 2>/dev/null || true)
  [ -n "$window" ] && break
  sleep 0.2
done
if [ -z "$window" ]; then
  echo "demo: the program window did not appear" >&2
  exit 1
fi

# No window manager: keyboard focus is given to the window directly.
xdotool windowfocus --sync "$window" 2>/dev/null || true
sleep 2
import -window root "$shots/login.png"
echo "demo: screenshot saved to $shots/login.png"

xdotool type --delay 40 "$user"
xdotool key Tab
xdotool type --delay 40 "$password"
xdotool key Return
sleep 4
import -window root "$shots/home.png"
echo "demo: screenshot saved to $shots/home.png"

# "Beenden" sits at the right end of the tool bar; the program then saves its
# settings and log and ends.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove --sync $((X + WIDTH - 40)) $((Y + 23)) click 1
for _ in $(seq 1 50); do
  kill -0 $pid 2>/dev/null || break
  sleep 0.2
done
if kill -0 $pid 2>/dev/null; then
  echo "demo: the program did not end after Beenden" >&2
  exit 1
fi
wait $pid || true
trap - EXIT
