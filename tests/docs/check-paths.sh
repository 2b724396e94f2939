#!/usr/bin/env bash
# Checks that the map (docs/architecture.md) and every README name only
# files and folders that exist.  A name in `backticks` counts as a path
# when it holds a "/" or ends in a file extension; it exists when it is
# found from the repository's root, from the document's folder or one above
# it, or as the end of a path anywhere in the tree; a path inside a bundle
# (Contents/...) exists when some bundle below resources/ has it.  Paths of
# the installed layout (whose first folder the tree has nowhere), names in
# the build tree (build*/...), absolute paths, URLs,
# patterns and names with blanks or placeholders (<...>, $VAR, NAME, DIR,
# N ...) are not checked.  A qualified name in backticks
# (`Scope::member`, `Class::Method(...)`) must name something the sources
# hold: the name itself in a source or CMake file, or the member's word in
# a file that declares the class, struct or namespace of its last scope
# (names of std are not checked).  Prints each missing name with its
# document and line, and fails on any.
#
#   check-paths.sh [root]   (default: the repository holding this script)
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
cd "$root"

if git rev-parse --is-inside-work-tree >/dev/null 2>&1 &&
   [ "$(git rev-parse --show-toplevel)" = "$(pwd -P)" ]; then
  mapfile -t docs < <(git ls-files -- 'docs/architecture.md' '*README.md')
  mapfile -t tracked < <(git ls-files)
else
  mapfile -t docs < <(find . -path ./build\* -prune -o -path './.*' -prune -o \
                        -type f \( -name README.md -o -path ./docs/architecture.md \) \
                        -printf '%P\n' | sort)
  mapfile -t tracked < <(find . -path ./build\* -prune -o -path './.*' -prune -o -type f \
                           -printf '%P\n' | sort)
fi
# Every file of the tree and every folder above one, each as "/<path>", so
# that a name is found as the end of a path ("/<name>") with one grep.
paths=$(mktemp "${TMPDIR:-/tmp}/docs-paths.XXXXXX")
trap 'rm -f "$paths"' EXIT
for file in "${tracked[@]}"; do
  printf '/%s\n' "$file"
  while [[ $file == */* ]]; do file=${file%/*}; printf '/%s/\n' "$file"; done
done | sort -u > "$paths"
# The sources a qualified name is looked for in.
code=()
for file in "${tracked[@]}"; do
  [[ $file =~ \.(h|cpp|c|inc|cmake)$ || $file == CMakeLists.txt || $file == */CMakeLists.txt ]] &&
    code+=("$file")
done
if [ ${#docs[@]} -eq 0 ]; then
  echo "check-paths: no documents below $root" >&2
  exit 1
fi

extensions='h|cpp|c|md|sh|txt|cmake|plist|xml|ppd|pdf|ps|strings|png|inc|json|conf'
missing=0
# Whether `name`, named in the document at `doc`, exists: from the root,
# from the document's folder or the one above it (a file name may leave out
# its extension there: `tarnwick/ATVXTarnwickRenderer`), or, as the end of a
# path, anywhere in the tree (`main.cpp`, `support/scan`). A path inside a
# bundle (Contents/...) exists when some bundle below resources/ has it.
exists() {
  local name=$1 doc=$2 dir up
  [ -e "$name" ] && return 0
  if [[ $name == Contents/* ]]; then
    [ -n "$(find resources -path "*/$name" -print -quit 2>/dev/null)" ] && return 0
    return 1
  fi
  dir=$(dirname "$doc")
  up=$(dirname "$dir")
  for base in "$dir" "$up"; do
    [ -e "$base/$name" ] && return 0
    compgen -G "$base/$name.*" >/dev/null && return 0
  done
  local pattern=${name//./\\.}
  pattern=${pattern//+/\\+}
  grep -qE "/$pattern/?\$" "$paths" && return 0
  return 1
}

# Whether the qualified name `name` (Scope::member, arguments left out)
# names something the sources hold.
declared() {
  local name=${1%%(*} member scope file
  [[ $name == std::* ]] && return 0
  [ ${#code[@]} -gt 0 ] || return 1
  grep -qF -e "$name" -- "${code[@]}" && return 0
  member=${name##*::}
  scope=${name%::*}
  scope=${scope##*::}
  while IFS= read -r file; do
    grep -qw -e "$member" -- "$file" && return 0
  done < <(grep -lE "(class|struct|namespace)[[:space:]]+([A-Za-z_][A-Za-z0-9_]*::)*$scope([^A-Za-z0-9_]|\$)" \
             -- "${code[@]}")
  return 1
}

# Whether `name` is a path of the tree at all rather than one of the
# installed layout (`Scanwise/LIB`, `Library/Frameworks/...`): a file name
# with a known extension, or a path whose first folder is one of the tree's
# (a bundle's folders excepted: the build makes them).
of_the_tree() {
  local name=$1
  [[ $name =~ \.($extensions)$ ]] && return 0
  [[ $name == */* && $name != Contents/* ]] || return 1
  grep -qF -e "/${name%%/*}/" "$paths"
}

for doc in "${docs[@]}"; do
  line=0
  while IFS= read -r text || [ -n "$text" ]; do
    line=$((line + 1))
    while [[ $text =~ \`([^\`]*)\` ]]; do
      name=${BASH_REMATCH[1]}
      text=${text#*\`"$name"\`}
      if [[ $name =~ ^[A-Za-z_][A-Za-z0-9_]*(::[A-Za-z_~][A-Za-z0-9_]*)+(\(.*\))?$ ]]; then
        if ! declared "$name"; then
          echo "$doc:$line: \`$name\` is declared nowhere"
          missing=1
        fi
        continue
      fi
      # Only plain path-like names.
      [[ $name =~ ^[A-Za-z0-9_.][A-Za-z0-9_./+-]*$ ]] || continue
      [[ $name == build* || $name == */build/* ]] && continue
      # Placeholders: a part in capitals (NAME, DIR, N, FILE ...).
      [[ $name =~ (^|[/._-])(NAME|DIR|N|FILE|PATH|MODEL|ROOT|X)([/._-]|$) ]] && continue
      name=${name%/}
      of_the_tree "$name" || continue
      if ! exists "$name" "$doc"; then
        echo "$doc:$line: \`$name\` does not exist"
        missing=1
      fi
    done
  done < "$doc"
done
if [ $missing -ne 0 ]; then
  echo "check-paths: the documents above name files or members that do not exist" >&2
  exit 1
fi
