#!/usr/bin/env bash
# The path check passes a small tree whose documents name what it holds
# (from the root, beside the document and below it, and members its sources
# declare), and fails on one that names a file it does not hold or a member
# no source declares, naming the document, the line and the name.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/docs-paths.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/docs" "$work/lib/tests" "$work/resources/X.driver/Contents"
touch "$work/lib/tests/PartTest.cpp" "$work/resources/X.driver/Contents/Info.plist"
printf 'namespace orv::lib {\nclass Part {\n  void Run();\n};\n}  // namespace orv::lib\n' \
  > "$work/lib/Part.h"
printf 'void orv::lib::Part::Stop() {}\n' > "$work/lib/tests/PartTest.cpp"
printf '# map\n\n`lib/Part.h`, `lib/tests/`, `build/lib/x.o`, `lib/NAME.h`, `Part.h`, `X/LIB`\n' \
  > "$work/docs/architecture.md"
printf '`Part::Run`, `orv::lib::Part::Stop(true)`, `lib::Part`, `std::thread`\n' \
  >> "$work/docs/architecture.md"
printf '# lib\n\n`Part.h`, `PartTest.cpp`, `tests/`, `Contents/Info.plist`, `a blank.h`\n' \
  > "$work/lib/README.md"
if ! out=$(bash "$here/check-paths.sh" "$work" 2>&1); then
  echo "missing-test: a tree whose documents name what it holds failed:"; echo "$out"; exit 1
fi
printf '\nSee `lib/Gone.cpp`.\nSee `Gone.h`.\nSee `Part::Walk`, `Part::Ru` and `Gone::Run`.\n' \
  >> "$work/docs/architecture.md"
if out=$(bash "$here/check-paths.sh" "$work" 2>&1); then
  echo "missing-test: a missing file passed:"; echo "$out"; exit 1
fi
grep -q 'docs/architecture.md:6: `lib/Gone.cpp`' <<<"$out" &&
  grep -q 'docs/architecture.md:7: `Gone.h`' <<<"$out" &&
  grep -q 'docs/architecture.md:8: `Part::Walk` is declared nowhere' <<<"$out" &&
  grep -q 'docs/architecture.md:8: `Part::Ru` is declared nowhere' <<<"$out" &&
  grep -q 'docs/architecture.md:8: `Gone::Run` is declared nowhere' <<<"$out" ||
  { echo "missing-test: the name is not reported:"; echo "$out"; exit 1; }
echo "missing-test: the check fails on a missing name and reports it"
