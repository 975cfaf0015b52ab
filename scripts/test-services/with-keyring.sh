#!/bin/sh
# Runs a command on a private D-Bus session bus with a Secret Service of its own:
# gnome-keyring-daemon with a new login keyring, unlocked, in a temporary folder
# that goes when the command ends. The command's exit status is the script's.
set -eu
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -m 700 "$dir/run"
export HOME="$dir" XDG_DATA_HOME="$dir/data" XDG_RUNTIME_DIR="$dir/run"
dbus-run-session -- sh -c 'printf zelvo-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null && exec "$@"' sh "$@"
