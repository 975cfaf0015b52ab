#!/usr/bin/env bash
# Builds Qt and the libraries Zelvo links for 64-bit Windows from Debian's own source packages,
# into a cache outside the repository keyed by the source versions, the compiler and this build's
# options (this script, the toolchain file, the SVG port). A second run finds the cache and does
# nothing; a run that was stopped goes on from the last finished library. Prints the two prefixes
# (libraries; Qt) as a CMake list.
#   scripts/windows/build-deps.sh [JOBS]
#   scripts/windows/build-deps.sh --cached   only answer whether the cache is complete (exit 0)
set -euo pipefail
self=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")
root=$(cd "$(dirname "$self")/../.." && pwd)
jobs=${1:-6}
only_check=false
if [ "$jobs" = --cached ]; then
  only_check=true
  command -v x86_64-w64-mingw32-g++-posix >/dev/null || exit 1
fi
cache=${ZELVO_WINDOWS_CACHE:-/var/cache/zelvo-windows}
toolchain=$root/cmake/mingw-w64-x86_64.cmake
src=$cache/src

# Source packages: Qt's base, and the libraries. qrencode's Debian diff is not on the archive, its
# original tarball is; the SVG renderer comes from Qt 5.15's qtsvg (see docs/windows.md).
sources=(qt6-base openssl curl sqlite3 libzip qrencode googletest benchmark qtsvg-opensource-src qtkeychain
  libxlsxwriter)
mkdir -p "$src"
cd "$src"
for p in "${sources[@]}"; do
  if $only_check && ! ls "$src"/"${p}"_*.dsc >/dev/null 2>&1; then
    exit 1
  fi
  if ! ls "$src"/"${p}"_*.dsc >/dev/null 2>&1; then
    apt-get source --download-only "$p" >/dev/null 2>&1 || true
  fi
  ls "$src"/"${p}"_*.orig.tar.* >/dev/null 2>&1 || { echo "source package $p could not be fetched" >&2; exit 1; }
done

# unpack NAME: the source tree of package NAME, original tarball with Debian's patches applied
# when its diff is there.
unpack() {
  local name=$1 dir=$work/$1
  if [ ! -d "$dir" ]; then
    local dsc
    dsc=$(ls "$src"/"${name}"_*.dsc | head -1)
    if ls "$src"/"${name}"_*.debian.tar.* >/dev/null 2>&1; then
      dpkg-source --no-check -x "$dsc" "$dir" >>"$log" 2>&1
    else
      mkdir -p "$dir"
      tar xf "$(ls "$src"/"${name}"_*.orig.tar.* | head -1)" -C "$dir" --strip-components=1
    fi
  fi
  echo "$dir"
}

# step NAME COMMAND...: runs the build of one library once.
step() {
  local name=$1
  shift
  [ -f "$work/$name.done" ] && return 0
  echo "  $name" >&2
  if ! "$@" >>"$log" 2>&1; then
    echo "building $name failed; the end of $log:" >&2
    tail -40 "$log" >&2
    exit 1
  fi
  touch "$work/$name.done"
}

cross_cmake() {
  cmake -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DZELVO_WINDOWS_PREFIX="$search" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" "$@"
}

# Direct 2D 1.1 only decides whether the Direct 2D platform plugin is built, a second copy of the
# Windows one that the program folder does not carry (a tenth of Qt's build); Direct 2D itself stays,
# for the DirectWrite font engine.
build_qtbase() {
  local dir
  dir=$(unpack qt6-base)
  cross_cmake -S "$dir" -B "$work/qtbase-build" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DFEATURE_tabletevent=OFF -DFEATURE_direct2d1_1=OFF \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF \
    -DFEATURE_system_jpeg=OFF -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF \
    -DFEATURE_system_doubleconversion=OFF \
    -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_concurrent=OFF \
    -DFEATURE_icu=OFF -DFEATURE_xml=OFF -DFEATURE_opengl=ON
  cmake --build "$work/qtbase-build" --parallel "$jobs"
  cmake --install "$work/qtbase-build"
}

build_openssl() {
  local dir
  dir=$(unpack openssl)
  cd "$dir"
  CC=x86_64-w64-mingw32-gcc-posix AR=x86_64-w64-mingw32-ar RANLIB=x86_64-w64-mingw32-ranlib \
    RC=x86_64-w64-mingw32-windres ./Configure mingw64 shared no-tests \
    --prefix="$prefix" --libdir=lib
  make -j"$jobs" build_libs
  make install_dev install_runtime_libs
}

build_curl() {
  local dir
  dir=$(unpack curl)
  cross_cmake -S "$dir" -B "$work/curl-build" -DBUILD_SHARED_LIBS=ON -DBUILD_CURL_EXE=OFF \
    -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF -DCURL_USE_OPENSSL=ON -DOPENSSL_ROOT_DIR="$prefix" \
    -DCURL_USE_LIBSSH2=OFF -DUSE_LIBIDN2=OFF -DUSE_NGHTTP2=OFF -DCURL_ZLIB=ON -DCURL_BROTLI=OFF \
    -DCURL_ZSTD=OFF -DCURL_DISABLE_LDAP=ON -DENABLE_UNIX_SOCKETS=OFF
  cmake --build "$work/curl-build" --parallel "$jobs"
  cmake --install "$work/curl-build"
}

# The amalgamation is made on the host (it needs tclsh), then compiled as one DLL.
build_sqlite() {
  local dir
  dir=$(unpack sqlite3)
  mkdir -p "$work/sqlite-host"
  cd "$work/sqlite-host"
  [ -f Makefile ] || "$dir/configure" --disable-tcl >/dev/null
  make sqlite3.c sqlite3.h
  x86_64-w64-mingw32-gcc-posix -O2 -shared -o libsqlite3-0.dll sqlite3.c \
    -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_COLUMN_METADATA -Wl,--out-implib,libsqlite3.dll.a
  mkdir -p "$prefix/bin" "$prefix/lib" "$prefix/include"
  cp libsqlite3-0.dll "$prefix/bin/"
  cp libsqlite3.dll.a "$prefix/lib/"
  cp sqlite3.h sqlite3ext.h "$prefix/include/" 2>/dev/null || cp sqlite3.h "$prefix/include/"
}

build_libzip() {
  local dir
  dir=$(unpack libzip)
  cross_cmake -S "$dir" -B "$work/libzip-build" -DBUILD_SHARED_LIBS=ON -DBUILD_TOOLS=OFF \
    -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF -DENABLE_OPENSSL=OFF \
    -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF
  cmake --build "$work/libzip-build" --parallel "$jobs"
  cmake --install "$work/libzip-build"
}

build_qrencode() {
  local dir
  dir=$(unpack qrencode)
  cross_cmake -S "$dir" -B "$work/qrencode-build" -DBUILD_SHARED_LIBS=ON -DWITH_TOOLS=OFF \
    -DWITH_TESTS=OFF
  cmake --build "$work/qrencode-build" --parallel "$jobs"
  cmake --install "$work/qrencode-build"
}

build_googletest() {
  local dir
  dir=$(unpack googletest)
  cross_cmake -S "$dir" -B "$work/googletest-build" -DBUILD_SHARED_LIBS=OFF -Dgtest_force_shared_crt=ON
  cmake --build "$work/googletest-build" --parallel "$jobs"
  cmake --install "$work/googletest-build"
}

build_benchmark() {
  local dir
  dir=$(unpack benchmark)
  cross_cmake -S "$dir" -B "$work/benchmark-build" -DBUILD_SHARED_LIBS=OFF \
    -DBENCHMARK_ENABLE_TESTING=OFF -DBENCHMARK_ENABLE_GTEST_TESTS=OFF -DBENCHMARK_ENABLE_WERROR=OFF \
    -DGIT_VERSION=0.0.0
  cmake --build "$work/benchmark-build" --parallel "$jobs"
  cmake --install "$work/benchmark-build"
}

# The Windows Credential Manager behind the same QtKeychain interface as the Secret Service.
build_qtkeychain() {
  local dir
  dir=$(unpack qtkeychain)
  cross_cmake -S "$dir" -B "$work/qtkeychain-build" -DBUILD_WITH_QT6=ON -DBUILD_SHARED_LIBS=ON \
    -DBUILD_TRANSLATIONS=OFF -DBUILD_TEST_APPLICATION=OFF -DCMAKE_PREFIX_PATH="$search" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  cmake --build "$work/qtkeychain-build" --parallel "$jobs"
  cmake --install "$work/qtkeychain-build"
}

build_xlsxwriter() {
  local dir
  dir=$(unpack libxlsxwriter)
  cross_cmake -S "$dir" -B "$work/xlsxwriter-build" -DBUILD_SHARED_LIBS=ON -DUSE_SYSTEM_MINIZIP=OFF \
    -DUSE_OPENSSL_MD5=OFF -DUSE_NO_MD5=OFF -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF
  cmake --build "$work/xlsxwriter-build" --parallel "$jobs"
  cmake --install "$work/xlsxwriter-build"
}

# RapidJSON is headers only: the host package's.
build_rapidjson() {
  mkdir -p "$prefix/include"
  cp -r /usr/include/rapidjson "$prefix/include/"
}

# Qt 5.15's SVG renderer, ported onto Qt 6 (scripts/windows/qtsvg), as a static library.
build_qtsvg() {
  local dir
  dir=$(unpack qtsvg-opensource-src)
  cross_cmake -S "$root/scripts/windows/qtsvg" -B "$work/qtsvg-build" -DQTSVG_SOURCE="$dir" \
    -DCMAKE_PREFIX_PATH="$search" -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  cmake --build "$work/qtsvg-build" --parallel "$jobs"
  cmake --install "$work/qtsvg-build"
}

# Qt's base takes the longest; it has a cache folder of its own, so that a change to a library
# (or the SVG port) leaves it alone. Both keys hash the source versions, the compiler, the
# toolchain file and the build's own commands and options.
compiler=$(x86_64-w64-mingw32-g++-posix -dumpfullversion)
dsc() { (cd "$src" && ls "${1}"_*.dsc); }
qtkey=$( {
  dsc qt6-base
  echo "$compiler"
  cat "$toolchain"
  declare -f build_qtbase cross_cmake
} | sha256sum | cut -c1-16)
libkey=$( {
  echo "$qtkey"
  for p in "${sources[@]}"; do dsc "$p"; done
  declare -f unpack step cross_cmake build_openssl build_curl build_sqlite build_libzip build_qrencode \
    build_googletest build_benchmark build_rapidjson build_qtsvg build_qtkeychain build_xlsxwriter
  if [ -d "$root/scripts/windows/qtsvg" ]; then
    find "$root/scripts/windows/qtsvg" -type f -print0 | sort -z | xargs -0 cat
  fi
} | sha256sum | cut -c1-16)
qt=$cache/qt-$qtkey
libs=$cache/libs-$libkey
# layer FOLDER: where the following steps install, build and log; SEARCH: where they find
# what they build on.
layer() {
  prefix=$1/prefix
  work=$1/work
  log=$1/build.log
  mkdir -p "$work"
}

if $only_check; then
  [ -f "$qt/complete" ] && [ -f "$libs/complete" ]
  exit
fi
if [ ! -f "$qt/complete" ]; then
  echo "building Qt for Windows into $qt (log: $qt/build.log)" >&2
  layer "$qt"
  search=$prefix
  step qtbase build_qtbase
  touch "$qt/complete"
fi
if [ ! -f "$libs/complete" ]; then
  echo "building the libraries for Windows into $libs (log: $libs/build.log)" >&2
  layer "$libs"
  search="$prefix;$qt/prefix"
  step openssl build_openssl
  step curl build_curl
  step sqlite build_sqlite
  step libzip build_libzip
  step qrencode build_qrencode
  step googletest build_googletest
  step benchmark build_benchmark
  step rapidjson build_rapidjson
  step qtsvg build_qtsvg
  step qtkeychain build_qtkeychain
  step xlsxwriter build_xlsxwriter
  touch "$libs/complete"
fi
# Both prefixes, as a CMake list.
echo "$libs/prefix;$qt/prefix"
