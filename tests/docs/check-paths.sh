#!/usr/bin/env bash
# Checks that the map (docs/architecture.md) and every README name only
# files and folders that exist.  A name in `backticks` counts as a path
# when it holds a "/" or ends in a file extension; it exists when it is
# found from the repository's root, from the document's folder or one above
# it, or (a bare file name) anywhere below the document's folder; a path
# inside a bundle (Contents/...) exists when some bundle below resources/
# has it.  Names in the build tree (build*/...), absolute paths, URLs,
# patterns and names with blanks or placeholders (<...>, $VAR, NAME, DIR,
# N ...) are not checked.  Prints
# each missing name with its document and line, and fails on any.
#
#   check-paths.sh [root]   (default: the repository holding this script)
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
cd "$root"

if git rev-parse --is-inside-work-tree >/dev/null 2>&1 &&
   [ "$(git rev-parse --show-toplevel)" = "$(pwd -P)" ]; then
  mapfile -t docs < <(git ls-files -- 'docs/architecture.md' '*README.md')
else
  mapfile -t docs < <(find . -path ./build\* -prune -o -path './.*' -prune -o \
                        -type f \( -name README.md -o -path ./docs/architecture.md \) \
                        -printf '%P\n' | sort)
fi
if [ ${#docs[@]} -eq 0 ]; then
  echo "check-paths: no documents below $root" >&2
  exit 1
fi

extensions='h|cpp|c|md|sh|txt|cmake|plist|xml|ppd|pdf|ps|strings|png|inc|json|conf'
missing=0
# Whether `name`, named in the document at `doc`, exists.
exists() {
  local name=$1 doc=$2 dir
  dir=$(dirname "$doc")
  [ -e "$name" ] && return 0
  if [[ $name == Contents/* ]]; then
    [ -n "$(find resources -path "*/$name" -print -quit 2>/dev/null)" ] && return 0
    return 1
  fi
  while :; do
    [ -e "$dir/$name" ] && return 0
    [ "$dir" = "." ] && break
    dir=$(dirname "$dir")
    # One folder above the document's own, besides the root.
    [ "$dir" = "$(dirname "$(dirname "$doc")")" ] || break
  done
  if [[ $name != */* ]]; then
    [ -n "$(find "$(dirname "$doc")" -name "$name" -print -quit 2>/dev/null)" ] && return 0
  fi
  return 1
}

for doc in "${docs[@]}"; do
  line=0
  while IFS= read -r text || [ -n "$text" ]; do
    line=$((line + 1))
    while [[ $text =~ \`([^\`]*)\` ]]; do
      name=${BASH_REMATCH[1]}
      text=${text#*\`"$name"\`}
      # Only plain path-like names.
      [[ $name =~ ^[A-Za-z0-9_.][A-Za-z0-9_./+-]*$ ]] || continue
      [[ $name == build* || $name == */build/* ]] && continue
      # Placeholders: a part in capitals (NAME, DIR, N, FILE ...).
      [[ $name =~ (^|[/._-])(NAME|DIR|N|FILE|PATH|MODEL|ROOT|X)([/._-]|$) ]] && continue
      if [[ $name != */* && ! $name =~ \.($extensions)$ ]]; then continue; fi
      name=${name%/}
      if ! exists "$name" "$doc"; then
        echo "$doc:$line: \`$name\` does not exist"
        missing=1
      fi
    done
  done < "$doc"
done
if [ $missing -ne 0 ]; then
  echo "check-paths: the documents above name files that do not exist" >&2
  exit 1
fi
