#!/usr/bin/env bash
# Builds every tree and runs every test:
#   build/       g++, the whole project
#   build-asan/  g++ with AddressSanitizer and UndefinedBehaviorSanitizer
#   build-tsan/  g++ with ThreadSanitizer (threaded code and its stress tests)
#   build-fuzz/  clang with libFuzzer, each target for a bounded time
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
bash scripts/setup.sh
jobs=$(nproc)

# Directories each extra tree builds (lower layers they need included).
asan_dirs="platform/cf;platform/orvutils;platform/orvutils/attributes;platform/orvutils/settings;platform/pmticket;tests/support;driver/registry;driver/options;driver/model;driver/process;driver/raster;driver/pdl;driver/status;resources;tools/modelcheck"
tsan_dirs="platform/cf;platform/orvutils;platform/orvutils/attributes;platform/orvutils/settings;platform/pmticket;tests/support;driver/registry;driver/options;driver/model;driver/process;driver/raster;driver/pdl;driver/status"
fuzz_dirs="platform/cf;platform/orvutils;platform/orvutils/attributes;platform/orvutils/settings;platform/pmticket;tests/support;driver/registry;driver/options;driver/model;driver/process;driver/raster;driver/pdl;driver/status"

configure() {  # dir, extra cmake args...
  local dir=$1; shift
  cmake -S "$top" -B "$dir" -G Ninja "$@" >/dev/null
}

status=0
run_ctest() {  # dir, extra ctest args...
  local dir=$1; shift
  echo "== ctest in $dir"
  if ! (cd "$dir" && ctest --output-on-failure -j "$jobs" "$@"); then
    status=1
  fi
}

configure build
cmake --build build -j "$jobs"
run_ctest build

configure build-asan -DORV_SANITIZE=address "-DORV_DIRS=$asan_dirs"
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_ctest build-asan

configure build-tsan -DORV_SANITIZE=thread "-DORV_DIRS=$tsan_dirs"
cmake --build build-tsan -j "$jobs"
TSAN_OPTIONS=halt_on_error=1 run_ctest build-tsan -L tsan

CC=clang CXX=clang++ configure build-fuzz -DORV_FUZZ=ON -DORV_TESTS=OFF \
  "-DORV_DIRS=$fuzz_dirs" -DORV_FUZZ_SECONDS="${ORV_FUZZ_SECONDS:-60}"
cmake --build build-fuzz -j "$jobs"
if [ -n "$(cd build-fuzz && ctest -N -L fuzz | grep 'Test *#')" ]; then
  run_ctest build-fuzz -L fuzz
fi

exit $status
