#!/usr/bin/env bash
# Installs what the Windows cross build and its tests need: Debian's mingw-w64 cross compiler,
# Wine, NSIS, and source lines for the same archive the machine installs from (the cross Qt and
# libraries are built from Debian's own source packages). Idempotent.
set -euo pipefail

packages=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64
  libz-mingw-w64-dev
  wine wine64 nsis ninja-build perl dpkg-dev xvfb xauth xdotool imagemagick
  fonts-liberation zip unzip
)

# deb-src beside every deb line of the machine's Debian archive, so that apt-get source fetches
# the very versions the host packages come from.
srcfile=/etc/apt/sources.list.d/zelvo-deb-src.sources
added=0
if [ ! -f "$srcfile" ]; then
  cat >"$srcfile" <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  added=1
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -gt 0 ] || [ "$added" = 1 ] || ! apt-cache showsrc qt6-base 2>/dev/null | grep -q '^Package:'; then
  apt-get update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
