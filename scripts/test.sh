#!/usr/bin/env bash
# Builds every tree and runs every test, then the run command:
#   build/       g++ in Release (-O3, as the benchmarks and the shipped
#                driver are built, so that a warning only -O3 raises fails
#                here), the whole project, every test
#   build-asan/  g++ with AddressSanitizer and UndefinedBehaviorSanitizer,
#                every test; -O1 with line tables only (-g1): enough for the
#                sanitizers' reports, and about 40 % less compile time than
#                -O2 -g, the phase that takes longest
#   build-tsan/  g++ with ThreadSanitizer: the tests labelled tsan
#   build-fuzz/  clang with libFuzzer: each fuzz target for a bounded time
# Each tree configures the whole project; the thread and fuzz trees build
# only what they run (the targets orv_tsan_tests and orv_fuzzers), so CMake
# works out what those need.
#
# ORV_FUZZ_SECONDS, when set, is the time of each fuzz target (the default
# is the build's own, ORV_FUZZ_SECONDS in CMakeLists.txt: 30 s). ORV_JOBS,
# when set, is the number of parallel jobs (default: every processor).
#
# At its end, however it ends, it prints how long each phase took: each
# tree's build and tests, the fuzzing and the run command.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)

phases=()
phase_start=$SECONDS
phase_name=""
# Ends the phase running (if any) and starts the one named $1 (none when
# empty).
phase() {
  if [ -n "$phase_name" ]; then
    phases+=("$(printf '  %-22s %5d s' "$phase_name" $((SECONDS - phase_start)))")
  fi
  phase_name=$1
  phase_start=$SECONDS
}
report_phases() {
  phase ""
  echo "== test: time of each phase"
  printf '%s\n' "${phases[@]}"
  printf '  %-22s %5d s\n' "total" "$SECONDS"
}
trap report_phases EXIT

phase "setup"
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

phase "build: build"
configure build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs"
phase "tests: build"
run_ctest build

phase "build: build-asan"
configure build-asan -DORV_SANITIZE=address -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
cmake --build build-asan -j "$jobs"
phase "tests: build-asan"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_ctest build-asan

phase "build: build-tsan"
configure build-tsan -DORV_SANITIZE=thread
cmake --build build-tsan -j "$jobs" --target orv_tsan_tests
phase "tests: build-tsan"
TSAN_OPTIONS=halt_on_error=1 run_ctest build-tsan -L tsan

if [ -n "${ORV_FUZZ_SECONDS:-}" ]; then
  fuzz_time=("-DORV_FUZZ_SECONDS=$ORV_FUZZ_SECONDS")
else
  fuzz_time=(-UORV_FUZZ_SECONDS)  # back to the build's default
fi
phase "build: build-fuzz"
CC=clang CXX=clang++ configure build-fuzz -DORV_FUZZ=ON -DORV_TESTS=OFF "${fuzz_time[@]}"
cmake --build build-fuzz -j "$jobs" --target orv_fuzzers
phase "fuzzing: build-fuzz"
if [ -n "$(cd build-fuzz && ctest -N -L fuzz | grep 'Test *#')" ]; then
  run_ctest build-fuzz -L fuzz
fi

# The README's run command, checked on every run of the test command.
phase "run command"
echo "== bash scripts/run.sh"
if ! bash scripts/run.sh; then
  echo "test: the run command failed" >&2
  status=1
fi

exit $status
