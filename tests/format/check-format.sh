#!/usr/bin/env bash
# Checks that every C++ source of a tree keeps the repository's format
# (.clang-format at the tree's root): clang-format --dry-run -Werror over
# each tracked *.cpp and *.h, or each such file below the root when the
# tree is no git work tree. Prints the offending lines and fails on any.
#
#   check-format.sh [root]        (default: the repository holding this script)
#   CLANG_FORMAT                  the formatter to run (default: clang-format)
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
formatter=${CLANG_FORMAT:-clang-format}
cd "$root"

# Files that are not ours to format: generated or third-party sources
# (patterns on the path from the root).
excepted=(
)

if git rev-parse --is-inside-work-tree >/dev/null 2>&1 &&
   [ "$(git rev-parse --show-toplevel)" = "$(pwd -P)" ]; then
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
else
  mapfile -t files < <(find . -path ./build\* -prune -o -path './.*' -prune -o \
                         -type f \( -name '*.cpp' -o -name '*.h' \) -printf '%P\n' | sort)
fi

checked=()
for file in "${files[@]}"; do
  skip=""
  for pattern in "${excepted[@]}"; do
    # shellcheck disable=SC2053
    [[ $file == $pattern ]] && skip=1
  done
  [ -n "$skip" ] || [ ! -f "$file" ] || checked+=("$file")
done
if [ ${#checked[@]} -eq 0 ]; then
  echo "check-format: no C++ sources below $root" >&2
  exit 1
fi
if ! printf '%s\0' "${checked[@]}" | xargs -0 "$formatter" --style=file --dry-run -Werror; then
  echo "check-format: the files above drift from .clang-format; run: clang-format -i <file>" >&2
  exit 1
fi
echo "check-format: ${#checked[@]} files keep the format"
