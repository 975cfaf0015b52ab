#!/usr/bin/env bash
# Signs an update archive: writes ARCHIVE.sig, the raw 64-byte Ed25519 signature that the
# program checks before it installs anything.
# Usage: sign-update.sh ARCHIVE [PRIVATE_KEY_PEM]
# Without a key file the development key beside this script signs; a program built with
# -DZELVO_RELEASE_PUBKEY=... accepts only archives signed with the matching release key.
set -euo pipefail

archive=${1:?usage: sign-update.sh ARCHIVE [PRIVATE_KEY_PEM]}
key=${2:-"$(dirname "$0")/dev-release-key.pem"}

openssl pkeyutl -sign -rawin -inkey "$key" -in "$archive" -out "$archive.sig"
