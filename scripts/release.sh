#!/usr/bin/env bash
# Makes a release: a release build from the given keys, the signed update archive and the Debian
# package, the archive and its signature checked by the built program itself.
#
#   scripts/release.sh --key RELEASE_KEY.pem --app-key-file FILE --passphrase-file FILE
#                      [--version WORD] [--out DIR] [--build DIR] [--windows]
#
#   --key              the release Ed25519 private key (PEM); its public half goes into the build
#   --app-key-file     the application key (first line)
#   --passphrase-file  the system pass phrase, 18 characters (first line)
#   --version          the version word, 10 characters that sort after every earlier release's
#                      (default: the UTC time yyMMddHHmm)
#   --out              where the archive, its signature and the package go (default: release/)
#   --build            the release build folder (default: build-release/); it holds the secrets
#                      in its CMake cache and is readable by its owner only
#   --windows          also the Windows release, cross-built in BUILD-windows/ (docs/windows.md)
#
# Writes OUT/zelvo-WORD.zip, OUT/zelvo-WORD.zip.sig and OUT/zelvo_VERSION+WORD_ARCH.deb, and with
# --windows OUT/windows/zelvo-WORD.zip (zelvo.exe with its DLLs, plugins and Qt's texts, the
# program folder's layout), its .sig and the installer OUT/windows/zelvo-setup-VERSION+WORD.exe.
# Put each archive and its signature side by side on the update server and offer the archive's
# address to the counters of its system.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
usage() {
  sed -n '5,17p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

key= app_key_file= passphrase_file= version= out=$root/release build=$root/build-release windows=false
while [ $# -gt 0 ]; do
  case "$1" in
    --key) key=${2:?}; shift 2 ;;
    --app-key-file) app_key_file=${2:?}; shift 2 ;;
    --passphrase-file) passphrase_file=${2:?}; shift 2 ;;
    --version) version=${2:?}; shift 2 ;;
    --out) out=${2:?}; shift 2 ;;
    --build) build=${2:?}; shift 2 ;;
    --windows) windows=true; shift ;;
    *) usage ;;
  esac
done
[ -n "$key" ] && [ -n "$app_key_file" ] && [ -n "$passphrase_file" ] || usage
version=${version:-$(date -u +%y%m%d%H%M)}

fail() {
  echo "release.sh: $*" >&2
  exit 1
}
if [ "${#version}" != 10 ] || [[ "$version" == *[-_/.]* ]]; then
  fail "the version word \"$version\" is not 10 characters without - _ / ."
fi
for file in "$key" "$app_key_file" "$passphrase_file"; do
  [ -r "$file" ] || fail "cannot read $file"
done
openssl pkey -in "$key" -noout -text 2>/dev/null | grep -q '^ED25519 Private-Key' ||
  fail "$key is not an Ed25519 private key in PEM form"

# The raw 32-byte public key is the tail of its DER form.
pubkey=$(openssl pkey -in "$key" -pubout -outform DER | tail -c 32 | base64 -w0)
app_key=$(head -n1 "$app_key_file")
passphrase=$(head -n1 "$passphrase_file")
for value in "$app_key" "$passphrase"; do
  [[ "$value" != *']==]'* ]] || fail "a secret must not contain ]==]"
done

mkdir -p "$build"
chmod 700 "$build"
export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=true
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime

# The secrets reach CMake through a private file, not the command line that others can read.
secrets=$(umask 077 && mktemp)
trap 'rm -f "$secrets"' EXIT
cat >"$secrets" <<EOF
set(ZELVO_RELEASE ON CACHE BOOL "" FORCE)
set(ZELVO_RELEASE_PUBKEY [==[$pubkey]==] CACHE STRING "" FORCE)
set(ZELVO_APP_KEY [==[$app_key]==] CACHE STRING "" FORCE)
set(ZELVO_SYS_PASSPHRASE [==[$passphrase]==] CACHE STRING "" FORCE)
set(ZELVO_VERSION_WORD [==[$version]==] CACHE STRING "" FORCE)
EOF

echo "release.sh: building version $version in $build"
cmake -C "$secrets" -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target zelvo --parallel "$(nproc)" >/dev/null

# Only a release build of this version word goes out: a development build trusts the development
# key, whose private half is in the repository.
said=$("$build/app/zelvo" --version)
[[ "$said" == "zelvo "*"+$version" ]] ||
  fail "$build/app/zelvo is not the release build of version $version: it says \"$said\""

# The installer's layout: the program file "zelvo" at the top of the archive, executable, stripped
# as the package installs it.
stage=$build/stage
rm -rf "$stage"
cmake --install "$build" --prefix "$stage" --strip >/dev/null
mkdir -p "$out"
out=$(cd "$out" && pwd)
archive=$out/zelvo-$version.zip
rm -f "$archive" "$archive.sig"
(cd "$stage/usr/lib/zelvo" && zip -q -X "$archive" zelvo)
"$root/scripts/test-services/sign-update.sh" "$archive" "$key"

# The built program checks what it would check before installing the update.
"$build/app/zelvo" --verify-update "$archive"

(cd "$build" && cpack -G DEB >/dev/null)
package=$(ls -t "$build"/package/zelvo_*"+$version"_*.deb | head -n1)
cp "$package" "$out/"
echo "release.sh: $archive"
echo "release.sh: $archive.sig"
echo "release.sh: $out/$(basename "$package")"

if $windows; then
  winbuild=$build-windows
  mkdir -p "$winbuild"
  chmod 700 "$winbuild"
  echo "release.sh: building the Windows version $version in $winbuild"
  "$root/scripts/windows/build.sh" "$winbuild" -C "$secrets" >/dev/null
  mkdir -p "$out/windows"
  winarchive=$out/windows/zelvo-$version.zip
  rm -f "$winarchive" "$winarchive.sig"
  (cd "$winbuild/deploy" && zip -q -r -X "$winarchive" .)
  "$root/scripts/test-services/sign-update.sh" "$winarchive" "$key"
  # The Windows program checks its own archive, under Wine.
  WINEPREFIX=$winbuild/wine WINEDEBUG=-all xvfb-run -a wine "$winbuild/bin/zelvo.exe" --verify-update \
    "$(winepath -w "$winarchive" 2>/dev/null)" ||
    fail "the Windows build refuses its own archive $winarchive"
  cp "$winbuild"/zelvo-setup-*"+$version.exe" "$out/windows/"
  echo "release.sh: $winarchive"
  echo "release.sh: $winarchive.sig"
  echo "release.sh: $(ls "$out/windows"/zelvo-setup-*"+$version.exe")"
fi
