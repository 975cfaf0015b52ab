#!/usr/bin/env bash
# The Windows build: the cross toolchain and Wine, Qt and the libraries from Debian's source
# packages (cached, scripts/windows/build-deps.sh), zelvo.exe and its test programs in
# build-windows/, the program folder in build-windows/deploy/ and the installer beside it.
#   scripts/windows/build.sh [BUILD-FOLDER [CMAKE-OPTIONS...]]
# (scripts/release.sh names its own folder and gives the release's settings.)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-windows}
shift $(($# > 0 ? 1 : 0))
# The big builds share the machine: at most six jobs.
jobs=$(($(nproc) < 6 ? $(nproc) : 6))

"$root/scripts/windows/install-toolchain.sh"
prefixes=$("$root/scripts/windows/build-deps.sh" "$jobs")
IFS=';' read -r libs qt <<<"$prefixes"

# The program's icon from its SVG, drawn by the host's Qt.
mkdir -p "$build/tools"
g++ -std=c++17 -fPIC -O1 -o "$build/tools/svg-to-ico" "$root/scripts/windows/svg-to-ico.cpp" \
  $(pkg-config --cflags --libs Qt6Svg Qt6Gui)
"$build/tools/svg-to-ico" "$root/packaging/zelvo.svg" "$build/zelvo.ico" 2>/dev/null

export PKG_CONFIG_LIBDIR=$libs/lib/pkgconfig
unset PKG_CONFIG_PATH
# Qt looks for its modules beside itself; QtSvg and QtKeychain are in the libraries' prefix.
cmake "$@" -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DZELVO_WINDOWS_PREFIX="$prefixes" -DCMAKE_PREFIX_PATH="$prefixes" -DQT_ADDITIONAL_PACKAGES_PREFIX_PATH="$libs" \
  -DCMAKE_BUILD_TYPE=Release -DZELVO_WINDOWS_ICON="$build/zelvo.ico" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake >/dev/null
cmake --build "$build" --parallel "$jobs"

rm -rf "$build/deploy"
cmake --install "$build" --prefix "$build/deploy" >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
word=$(sed -n 's/^ZELVO_VERSION_WORD:STRING=//p' "$build/CMakeCache.txt")
version=$version${word:++$word}
makensis -V2 -DDEPLOY="$build/deploy" -DICON="$build/zelvo.ico" -DVERSION="$version" \
  -DOUTFILE="$build/zelvo-setup-$version.exe" "$root/packaging/windows/zelvo.nsi" >/dev/null
echo "Windows program folder: $build/deploy, installer: $build/zelvo-setup-$version.exe"
