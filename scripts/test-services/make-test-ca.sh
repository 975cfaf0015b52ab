#!/usr/bin/env bash
# Makes a throw-away certificate authority and server certificates for HTTPS tests.
# Usage: make-test-ca.sh OUTDIR
# Writes into OUTDIR:
#   ca.crt, ca.key               the test CA (what a client's extra CA file setting names)
#   server.crt, server.key       for "localhost" and 127.0.0.1, signed by the CA
#   wronghost.crt, wronghost.key for "wrong.invalid" only, signed by the CA (host name checks)
#   expired.crt, expired.key     like server.crt, but no longer valid since yesterday
set -euo pipefail

out=${1:?usage: make-test-ca.sh OUTDIR}
mkdir -p "$out"
cd "$out"

openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 30 \
  -subj "/CN=Zelvo Test CA" -keyout ca.key -out ca.crt \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null

issue() { # name subject-alt-names [days valid; negative: expired that many days ago]
  openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
    -subj "/CN=$1" -keyout "$1.key" -out "$1.csr" 2>/dev/null
  printf 'subjectAltName=%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' "$2" > "$1.ext"
  openssl x509 -req -in "$1.csr" -CA ca.crt -CAkey ca.key -CAcreateserial -days "${3:-30}" \
    -extfile "$1.ext" -out "$1.crt" 2>/dev/null
  rm -f "$1.csr" "$1.ext"
}

issue server "DNS:localhost,IP:127.0.0.1"
issue wronghost "DNS:wrong.invalid"
issue expired "DNS:localhost,IP:127.0.0.1" -1
