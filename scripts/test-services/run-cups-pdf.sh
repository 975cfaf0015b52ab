#!/usr/bin/env bash
# Runs a private CUPS daemon on a loopback port whose default printer is a cups-pdf queue, so
# tests print for real and read the result as a PDF file.
# Usage (as root): run-cups-pdf.sh [PORT] [LIFETIME_SECONDS] [PPD...]
# Each PPD (for example a printer model's from /usr/share/ppd/cupsfilters, package cups-filters)
# adds a queue with that printer's page sizes and margins; the first of them becomes the default
# printer. Their jobs come out through the same cups-pdf backend. Prints "QUEUE <name> <ppd>" for
# every queue, then "READY <port> <output folder> <spool folder>" once the
# queues take jobs; clients reach the daemon with CUPS_SERVER=127.0.0.1:<port>. Each printed job
# lands in the output folder as one PDF file (redrawn by Ghostscript, so its text may not be
# extractable); the document as the client sent it stays in the spool folder as d<job>-001. The daemon stops, and its folder and queue configuration go, when
# this script gets SIGTERM/SIGINT, when the process that started it ends, or after
# LIFETIME_SECONDS (default 600), whichever comes first.
set -euo pipefail

port=${1:-0}
lifetime=${2:-600}
shift $(($# < 2 ? $# : 2))
model_ppds=("$@")
parent=$PPID

if [ "$(id -u)" != 0 ]; then
  echo "run-cups-pdf.sh must run as root (cupsd and the cups-pdf backend need it)" >&2
  exit 1
fi
for tool in cupsd lpadmin lpstat; do
  command -v "$tool" >/dev/null || { echo "$tool missing: run scripts/install-deps.sh" >&2; exit 1; }
done
backend=/usr/lib/cups/backend/cups-pdf
ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd
[ -x "$backend" ] && [ -f "$ppd" ] || { echo "cups-pdf missing: run scripts/install-deps.sh" >&2; exit 1; }
for model_ppd in "${model_ppds[@]}"; do
  [ -f "$model_ppd" ] || { echo "$model_ppd missing: run scripts/install-deps.sh" >&2; exit 1; }
done

if [ "$port" = 0 ]; then
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
fi

# cups-pdf reads the settings of a queue instance only from its fixed folder.
conf_prefix=/etc/cups/cups-pdf-ZelvoPDF
# What an interrupted run left behind (named for the number of a script that no longer runs): its
# daemon, its folder and its queue settings.
for stale in "$conf_prefix"*.conf; do
  [ -e "$stale" ] || continue
  pid=${stale#"$conf_prefix"}
  pid=${pid%.conf}
  kill -0 "$pid" 2>/dev/null && continue
  old=$(sed -n 's|^Out \(/tmp/zelvo-cups\.[A-Za-z0-9]*\)/out$|\1|p' "$stale")
  if [ -n "$old" ]; then
    for daemon in $(pgrep -f -x "cupsd -f -c $old/conf/cupsd.conf -s $old/conf/cups-files.conf"); do
      kill "$daemon" 2>/dev/null || true
    done
    rm -rf "$old"
  fi
  rm -f "$stale"
done

dir=$(mktemp -d /tmp/zelvo-cups.XXXXXX)
queue="ZelvoPDF$$"
queue_conf="$conf_prefix$$.conf"
cupsd_pid=
cleanup() {
  if [ -n "$cupsd_pid" ]; then
    kill "$cupsd_pid" 2>/dev/null || true
    wait "$cupsd_pid" 2>/dev/null || true
  fi
  rm -f "$queue_conf"
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 0' INT TERM

mkdir -p "$dir"/{conf/ppd,spool/tmp,cache,state,log,out,pdf-spool}
# Filters run as the unprivileged CUPS user and must reach the spool.
chmod 755 "$dir" "$dir"/*
chmod 1777 "$dir/spool/tmp" "$dir/out" "$dir/pdf-spool"

cat > "$dir/conf/cupsd.conf" <<EOF
Listen 127.0.0.1:$port
LogLevel warn
PreserveJobFiles Yes
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order deny,allow
  Deny all
  Allow 127.0.0.1
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
    Deny all
    Allow 127.0.0.1
  </Limit>
</Policy>
EOF

cat > "$dir/conf/cups-files.conf" <<EOF
ServerRoot $dir/conf
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
Printcap $dir/printcap
ServerBin /usr/lib/cups
DataDir /usr/share/cups
SystemGroup root
FileDevice No
EOF

cat > "$queue_conf" <<EOF
Out $dir/out
AnonDirName $dir/out
Spool $dir/pdf-spool
Grp root
UserUMask 0022
Log $dir/log
Label 1
EOF

cupsd -f -c "$dir/conf/cupsd.conf" -s "$dir/conf/cups-files.conf" &
cupsd_pid=$!

fail() {
  echo "$1" >&2
  cat "$dir/log/error_log" >&2 2>/dev/null || true
  exit 1
}

export CUPS_SERVER="127.0.0.1:$port"
# A loaded machine may take a while; the caller waits for one line either way.
ready=
for _ in $(seq 1 600); do
  kill -0 "$cupsd_pid" 2>/dev/null || fail "cupsd did not start (is port $port taken?):"
  if lpstat -r >/dev/null 2>&1; then
    ready=1
    break
  fi
  sleep 0.05
done
[ -n "$ready" ] || fail "cupsd does not answer on port $port:"
# lpadmin warns that printer drivers are deprecated; only its failure is worth showing.
# A daemon that has just begun to answer may still refuse the first change.
add_queue() { # NAME PPD
  for attempt in 1 2 3 4 5; do
    out=$(lpadmin -p "$1" -E -v "cups-pdf:/$queue" -P "$2" 2>&1) && break
    [ "$attempt" = 5 ] && fail "the queue $1 cannot be added: $out"
    sleep 0.5
  done
  echo "QUEUE $1 $2"
}
add_queue "$queue" "$ppd"
default=$queue
for model_ppd in "${model_ppds[@]}"; do
  # The model's file name, as far as queue names allow it.
  name=$(basename "$model_ppd" .ppd | tr -c 'A-Za-z0-9_\n' '_')
  add_queue "$name" "$model_ppd"
  [ "$default" = "$queue" ] && default=$name
done
out=$(lpadmin -d "$default" 2>&1) || fail "the queue $default cannot become the default: $out"
echo "READY $port $dir/out $dir/spool"

deadline=$((SECONDS + lifetime))
while [ $SECONDS -lt $deadline ] && kill -0 "$parent" 2>/dev/null && kill -0 "$cupsd_pid" 2>/dev/null; do
  sleep 0.5
done
