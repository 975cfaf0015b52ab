#!/usr/bin/env bash
# Zelvo's one entry point for people and CI.
#   ./zelvo.sh run    install what is missing, build, start the program
#   ./zelvo.sh test   install what is missing, build, run the whole test suite
#   ./zelvo.sh bench  build and run the benchmarks (ratios against baselines)
#   ./zelvo.sh fuzz [SECONDS]  build the fuzz targets with clang, run each for SECONDS (default 60)
#   ./zelvo.sh check  build with the sanitizers in build-check and run the whole suite there
#   ./zelvo.sh windows       cross-build the Windows program (build-windows/deploy, the installer)
#   ./zelvo.sh windows-test  the Windows build's unit suites and its black-box walk under Wine
#   ./zelvo.sh lint   the format check of every tracked C++ file, clang-tidy over the product
# ZELVO_WERROR=ON (as .ci/run sets it) makes every compiler warning of the builds an error.
set -euo pipefail
cd "$(dirname "$0")"
root=$PWD
build=$root/build
# Let ccache reuse objects between checkouts in different folders (CI clones anew). The
# sloppiness lets it cache the files built with the precompiled Qt header, most of the tree.
export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=true
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime

as_root() {
  if [ "$(id -u)" = 0 ]; then
    "$@"
  else
    sudo "$@"
  fi
}

install_deps() {
  as_root "$root/scripts/install-deps.sh"
}

# build_all [FOLDER CMAKE-OPTIONS...]: the normal build in ./build unless told otherwise.
build_all() {
  local folder=${1:-$build}
  shift $(($# > 0 ? 1 : 0))
  cmake -S "$root" -B "$folder" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELVO_WERROR="${ZELVO_WERROR:-OFF}" "$@" \
    >/dev/null
  cmake --build "$folder" --parallel "$(nproc)"
}

case "${1:-}" in
  run)
    install_deps
    build_all
    exec "$root/scripts/demo.sh" "$build"
    ;;
  test)
    install_deps
    build_all
    export LC_ALL=de_DE.UTF-8 LANG=de_DE.UTF-8 QT_QPA_PLATFORM=offscreen
    cd "$build"
    ctest --output-on-failure --timeout 600 --parallel "$(nproc)"
    ;;
  bench)
    install_deps
    build_all
    "$root/scripts/bench.sh" "$build"
    ;;
  fuzz)
    install_deps
    fuzz_build=$root/build-fuzz
    CC=clang CXX=clang++ cmake -S "$root" -B "$fuzz_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DZELVO_FUZZ=ON >/dev/null
    cmake --build "$fuzz_build" --parallel "$(nproc)" --target zelvo_fuzz
    exec "$root/scripts/fuzz.sh" "$fuzz_build" "${2:-60}"
    ;;
  check)
    install_deps
    build_all "$root/build-check" -DCMAKE_BUILD_TYPE=Debug -DZELVO_SANITIZE=ON
    exec "$root/scripts/check.sh" "$root/build-check"
    ;;
  windows)
    install_deps
    as_root "$root/scripts/windows/build.sh"
    ;;
  windows-test)
    install_deps
    as_root "$root/scripts/windows/build.sh"
    exec "$root/scripts/windows/test.sh"
    ;;
  lint)
    install_deps
    "$root/scripts/format-check.sh"
    # clang-tidy cannot read gcc's precompiled headers: a folder configured without them gives it
    # the compile commands; nothing is built there.
    cmake -S "$root" -B "$root/build-tidy" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
    exec "$root/scripts/tidy.py" "$root/build-tidy"
    ;;
  *)
    echo "usage: $0 run|test|bench|fuzz [SECONDS]|check|windows|windows-test|lint" >&2
    exit 2
    ;;
esac
