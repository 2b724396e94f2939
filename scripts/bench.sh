#!/usr/bin/env bash
# Builds the benchmarks in the Release tree build-bench/ and runs them.
# Prints one line per benchmark: its CPU time per iteration, the CPU time of
# its reference (the benchmark named <name>_reference, measured in the same
# run) and the ratio of the two.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# Release at -O2: g++ 12 at -O3 raises false -Wrestrict errors in string code.
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DORV_BENCH=ON -DORV_TESTS=OFF >/dev/null
if ! cmake --build build-bench -j "${ORV_BENCH_JOBS:-6}" >build-bench/build.log 2>&1; then
  tail -n 40 build-bench/build.log >&2
  exit 1
fi
while read -r bench; do
  [ -n "$bench" ] || continue
  exe=$(find build-bench -type f -name "$bench" -perm -u+x | head -n 1)
  "$exe" --benchmark_format=csv 2>/dev/null | awk -F, '
    NR > 1 && $1 !~ /^"?name/ {
      name = $1; gsub(/"/, "", name)
      cpu[name] = $4; unit[name] = $5; order[++n] = name
    }
    END {
      for (i = 1; i <= n; i++) {
        name = order[i]
        if (name ~ /_reference$/) continue
        ref = name "_reference"
        if (!(ref in cpu)) { printf "%s: %.3f %s CPU\n", name, cpu[name], unit[name]; continue }
        printf "%s: %.3f %s CPU, reference %.3f %s, ratio %.2f\n", name, cpu[name], unit[name],
               cpu[ref], unit[ref], cpu[name] / cpu[ref]
      }
    }'
done < build-bench/bench/benchmarks.txt
