#!/usr/bin/env bash
# The main user-facing job that exists so far.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)"
if [ -x build/tools/modelcheck/orv-modelcheck ]; then
  ORV_ROOT="$PWD/build/root" exec build/tools/modelcheck/orv-modelcheck
fi
echo "run: nothing user-facing is built yet; see README.md" >&2
exit 1
