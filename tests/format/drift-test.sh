#!/usr/bin/env bash
# The format check fails on a tree with one misformatted line and names
# its file; it passes the same tree formatted.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/format-drift.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$here/../../.clang-format" "$work/"
mkdir -p "$work/lib"
printf 'int Add(int a, int b) { return a + b; }\n' > "$work/lib/Good.cpp"
printf '#pragma once\n\nint Add(int a, int b);\n' > "$work/lib/Good.h"
if ! out=$(bash "$here/check-format.sh" "$work" 2>&1); then
  echo "drift-test: a formatted tree failed:"; echo "$out"; exit 1
fi
printf 'int  Sub(int a,int b) {return a-b;}\n' > "$work/lib/Bad.cpp"
if out=$(bash "$here/check-format.sh" "$work" 2>&1); then
  echo "drift-test: a misformatted file passed:"; echo "$out"; exit 1
fi
grep -q 'lib/Bad.cpp' <<<"$out" || { echo "drift-test: the file is not named:"; echo "$out"; exit 1; }
# The const placement is part of the format.
printf 'int Sub(int a, int b) { return a - b; }\nint Size(std::string const& s);\n' \
  > "$work/lib/Bad.cpp"
if out=$(bash "$here/check-format.sh" "$work" 2>&1); then
  echo "drift-test: 'T const&' passed:"; echo "$out"; exit 1
fi
echo "drift-test: the check fails on drift and names the file"
