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

# Ready when the port answers as tinyproxy: another program that happens to hold the port (it was
# only free a moment ago) must not pass for the proxy.
answers_as_proxy() {
  local reply
  exec 3<>"/dev/tcp/127.0.0.1/$port" || return 1
  printf 'GET http://127.0.0.1/ HTTP/1.0\r\n\r\n' >&3
  reply=$(timeout 5 cat <&3 || true)
  exec 3<&- 3>&-
  [[ $reply == *"Server: tinyproxy"* ]]
}
# A loaded machine may take a while; the caller waits for one line either way.
ready=
for _ in $(seq 1 600); do
  kill -0 "$proxy_pid" 2>/dev/null || { echo "tinyproxy did not start (is port $port taken?)" >&2; exit 1; }
  if answers_as_proxy 2>/dev/null; then
    ready=1
    break
  fi
  sleep 0.05
done
if [ -z "$ready" ]; then
  echo "tinyproxy does not answer on port $port" >&2
  exit 1
fi
echo READY

deadline=$((SECONDS + lifetime))
while [ $SECONDS -lt $deadline ] && kill -0 "$parent" 2>/dev/null && kill -0 "$proxy_pid" 2>/dev/null; do
  sleep 0.5
done
