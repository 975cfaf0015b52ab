#!/usr/bin/env bash
# Signs an update archive: writes ARCHIVE.sig, the raw 64-byte Ed25519 signature of the archive's
# version word (the second word, split at "-" or "_", of its file name without extension; 10
# characters) followed by the archive's bytes. The program checks it before it installs anything,
# so an archive cannot pass under another version's name.
# Usage: sign-update.sh ARCHIVE [PRIVATE_KEY_PEM]
# Without a key file the development key beside this script signs; a release build
# (-DZELVO_RELEASE=ON) accepts only archives signed with its release key.
set -euo pipefail

archive=${1:?usage: sign-update.sh ARCHIVE [PRIVATE_KEY_PEM]}
key=${2:-"$(dirname "$0")/dev-release-key.pem"}

name=$(basename "$archive")
IFS='-_' read -r -a words <<<"${name%.*}"
version=${words[1]:-}
if [ "${#version}" != 10 ]; then
  echo "sign-update.sh: $name carries no version word of 10 characters (\"$version\")" >&2
  exit 1
fi

# Ed25519 signs the message as one piece, so the two parts are joined in a private file first.
message=$(mktemp)
trap 'rm -f "$message"' EXIT
{ printf '%s' "$version"; cat "$archive"; } >"$message"
openssl pkeyutl -sign -rawin -inkey "$key" -in "$message" -out "$archive.sig"
