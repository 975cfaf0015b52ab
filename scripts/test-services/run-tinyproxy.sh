#!/usr/bin/env bash
# Runs tinyproxy with basic authentication on a loopback port for tests.
# Usage: run-tinyproxy.sh PORT USER PASSWORD [LIFETIME_SECONDS]
# Prints "READY" once the proxy accepts connections. The proxy stops, and its temporary
# configuration goes, when this script gets SIGTERM/SIGINT, when the process that started it
# ends, or after LIFETIME_SECONDS (default 600), whichever comes first.
set -euo pipefail

port=${1:?usage: run-tinyproxy.sh PORT USER PASSWORD [LIFETIME_SECONDS]}
user=${2:?user missing}
password=${3:?password missing}
lifetime=${4:-600}
parent=$PPID

dir=$(mktemp -d /tmp/zelvo-tinyproxy.XXXXXX)
proxy_pid=
cleanup() {
  if [ -n "$proxy_pid" ]; then
    kill "$proxy_pid" 2>/dev/null || true
    wait "$proxy_pid" 2>/dev/null || true
  fi
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 0' INT TERM

{
  echo "Port $port"
  echo "Listen 127.0.0.1"
  echo "Timeout 60"
  echo "MaxClients 50"
  echo "LogLevel Critical"
  echo "Allow 127.0.0.1"
  echo "BasicAuth $user $password"
  # tinyproxy leaves root after binding its port.
  if [ "$(id -u)" = 0 ]; then
    echo "User nobody"
    echo "Group nogroup"
  fi
} > "$dir/tinyproxy.conf"
chmod 644 "$dir/tinyproxy.conf"

tinyproxy -d -c "$dir/tinyproxy.conf" &
proxy_pid=$!

for _ in $(seq 1 100); do
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
    echo READY
    break
  fi
  kill -0 "$proxy_pid" 2>/dev/null || { echo "tinyproxy did not start" >&2; exit 1; }
  sleep 0.05
done

deadline=$((SECONDS + lifetime))
while [ $SECONDS -lt $deadline ] && kill -0 "$parent" 2>/dev/null && kill -0 "$proxy_pid" 2>/dev/null; do
  sleep 0.5
done
