#!/usr/bin/env bash
# Runs a command in a network namespace of its own whose only interface is loopback, so a test
# may listen on a fixed port (80, where the developer mode finds its server) while the suite of
# another checkout, or the demo, listens on it too. Where this machine grants no namespace (an
# unprivileged container), the command runs in the machine's network, and the tests' LOCK keeps
# the suite's own users of the port apart.
set -euo pipefail
if unshare --net true 2>/dev/null; then
  command -v ip >/dev/null || { echo "ip missing: run scripts/install-deps.sh" >&2; exit 1; }
  exec unshare --net -- sh -c 'ip link set lo up && exec "$@"' own-network "$@"
fi
exec "$@"
