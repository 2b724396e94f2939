#!/usr/bin/env bash
# Builds every tree and runs every test, then the run command:
#   build/       g++, the whole project, every test
#   build-asan/  g++ with AddressSanitizer and UndefinedBehaviorSanitizer,
#                every test
#   build-tsan/  g++ with ThreadSanitizer: the tests labelled tsan
#   build-fuzz/  clang with libFuzzer: each fuzz target for a bounded time
# Each tree configures the whole project; the thread and fuzz trees build
# only what they run (the targets orv_tsan_tests and orv_fuzzers), so CMake
# works out what those need.
#
# ORV_FUZZ_SECONDS, when set, is the time of each fuzz target (the default
# is the build's own, ORV_FUZZ_SECONDS in CMakeLists.txt). ORV_JOBS, when
# set, is the number of parallel jobs (default: every processor).
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
bash scripts/setup.sh
jobs=${ORV_JOBS:-$(nproc)}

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

configure build-asan -DORV_SANITIZE=address
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_ctest build-asan

configure build-tsan -DORV_SANITIZE=thread
cmake --build build-tsan -j "$jobs" --target orv_tsan_tests
TSAN_OPTIONS=halt_on_error=1 run_ctest build-tsan -L tsan

if [ -n "${ORV_FUZZ_SECONDS:-}" ]; then
  fuzz_time=("-DORV_FUZZ_SECONDS=$ORV_FUZZ_SECONDS")
else
  fuzz_time=(-UORV_FUZZ_SECONDS)  # back to the build's default
fi
CC=clang CXX=clang++ configure build-fuzz -DORV_FUZZ=ON -DORV_TESTS=OFF "${fuzz_time[@]}"
cmake --build build-fuzz -j "$jobs" --target orv_fuzzers
if [ -n "$(cd build-fuzz && ctest -N -L fuzz | grep 'Test *#')" ]; then
  run_ctest build-fuzz -L fuzz
fi

# The README's run command, checked on every run of the test command.
echo "== bash scripts/run.sh"
if ! bash scripts/run.sh; then
  echo "test: the run command failed" >&2
  status=1
fi

exit $status
