#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Zelvo needs.
# Idempotent: packages already present are left alone; nothing is fetched outside apt.
set -euo pipefail

packages=(
  # build
  build-essential cmake pkg-config ccache clang-format clang-tidy clang libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-qpa-plugins libgl-dev
  libsqlite3-dev libssl-dev libcurl4-openssl-dev rapidjson-dev libzip-dev zlib1g-dev libfontconfig-dev
  libcpp-httplib-dev libcups2-dev libgtest-dev libgmock-dev libbenchmark-dev
  # QR codes on tickets; the day's sales as a workbook
  libqrencode-dev libxlsxwriter-dev
  # secrets at rest in the system keyring (QtKeychain; it opens libsecret for the Secret Service)
  qtkeychain-qt6-dev libsecret-1-0
  # Qt's own German texts for its standard dialogs (file, colour, font)
  qt6-translations-l10n
  # running and black-box tests
  xvfb xauth xdotool imagemagick locales fonts-liberation fonts-dejavu-core
  # start-up benchmark: X map notifications, peak memory of the demo walk
  libxcb1-dev time
  sqlite3 zip unzip poppler-utils openssl ca-certificates
  # reads the printed QR codes back in the ticket tests
  zbar-tools
  # read the sales workbook back: openpyxl for its cells, LibreOffice Calc as an office opens it
  python3-openpyxl libreoffice-calc-nogui
  # real peers for tests: a default printer and an HTTP proxy
  # (cups-filters ships the PPDs of real laser printer models for the printing tests)
  cups cups-client cups-bsd cups-filters printer-driver-cups-pdf tinyproxy python3-minimal
  # a Secret Service on a private D-Bus session for the keyring tests
  gnome-keyring dbus-daemon
  # the accessibility bus and a screen reader's view of it for the black-box accessibility test
  at-spi2-core python3-pyatspi
  # a loopback network of their own for the tests that listen on port 80
  iproute2
  # releases: the Debian package (dependencies from dpkg-shlibdeps, hardening flags from
  # dpkg-buildflags) and its check with lintian
  dpkg-dev lintian
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The counter PCs run German; the demo and the tests do too.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf8$'; then
  sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  locale-gen >/dev/null
fi
