// The read-ahead scan thread on a full page: an A4 300 dpi RGB page (2550 x
// 3508 pixels, 26.8 MB) held in the simulated scanner's memory, read through
// ScanThreadMac::Scan into a buffer, beside memcpy of the same number of
// bytes in the same run (counters GBps and memcpy_GBps, wall time: the
// reader and the driver's thread work at once). Both figures are the best
// of their runs: each scan starts a new reader thread, and on a shared
// machine where the scheduler puts it (beside the driver's thread on one
// core, or on another core) changes the figure by half; mean_GBps is the
// mean of the scans.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "bench/SimPageRead.h"
#include "tests/scanner-sim/SimBundle.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// memcpy of `bytes` bytes between two buffers of that size, best of five.
double MemcpyGBps(std::vector<std::uint8_t>& to, std::size_t bytes) {
  std::vector<std::uint8_t> from(bytes);
  for (std::size_t i = 0; i < bytes; ++i) from[i] = static_cast<std::uint8_t>(i * 31 + i / 4096);
  double best = 0;
  for (int pass = 0; pass < 5; ++pass) {
    const Clock::time_point start = Clock::now();
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::ClobberMemory();
    best = std::max(best, double(bytes) / Seconds(start) / 1e9);
  }
  return best;
}

void ScanThreadA4Page(benchmark::State& state) {
  orv_scanner_sim::DriverBundle driver(std::string(ORV_SIM_SUPPORT) +
                                       "/Scanwise/LIB/OrvScanSim.bundle");
  orv_scanner_sim::OpenScanner scanner(driver, 1025);
  const SCANNER_PARAMETERS page = orv_scanner_sim::ColorScan(2550, 3508, 300);
  std::vector<std::uint8_t> destination;
  std::size_t total = 0;
  double seconds = 0, best = 0;
  for (auto _ : state) {
    // The page is rendered into the simulator's memory at the scan's start,
    // outside the measured time.
    const OrvScanInfo info = scanner.StartScan(page);
    total = std::size_t{info.bytesPerLine} * info.lines;
    const double elapsed = orv_bench::ReadWithScanThread(scanner, info, destination);
    if (elapsed < 0) {
      state.SkipWithError("the scan failed");
      break;
    }
    benchmark::DoNotOptimize(destination.data());
    state.SetIterationTime(elapsed);
    seconds += elapsed;
    if (best == 0 || elapsed < best) best = elapsed;
    std::uint32_t error = 0;
    scanner.scanner()->endScan(scanner.session(), &error);
  }
  state.counters["GBps"] = double(total) / best / 1e9;
  state.counters["mean_GBps"] = double(total) * double(state.iterations()) / seconds / 1e9;
  state.counters["memcpy_GBps"] = MemcpyGBps(destination, total);
  state.counters["MB"] = double(total) / 1e6;
}

BENCHMARK(ScanThreadA4Page)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

}  // namespace
