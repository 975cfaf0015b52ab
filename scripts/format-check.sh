#!/usr/bin/env bash
# Fails when a tracked C++ file differs from what clang-format makes of it under the root
# .clang-format, and names each such file. `clang-format -i FILE` puts one right.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
# One clang-format per file, on every core at once: a list of the files that differ.
differing=$(printf '%s\0' "${files[@]}" |
  xargs -0 -n 8 -P "$(nproc)" sh -c 'for f; do clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || echo "$f"; done' sh |
  sort)
if [ -n "$differing" ]; then
  echo "clang-format: these files are not formatted (clang-format -i FILE):" >&2
  printf '  %s\n' $differing >&2
  exit 1
fi
echo "clang-format: ${#files[@]} files formatted"
