// The scanner source reading a full page: an A4 300 dpi RGB final (2550 x
// 3508 pixels, 26.8 MB) held in the simulated scanner's memory, pulled
// through TScannerModelKembra::getImage in bands of 64 lines into memory,
// beside CKembra::scan2 of the same scan by a driver object of the same
// model class reading it whole (the reference), in the same run. Wall time
// of the reading alone, best of the runs (each scan starts a new reader
// thread, and where the scheduler puts it changes the figure).

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/SimPageRead.h"
#include "scanner/device/models/TScanMacKembra.h"
#include "scanner/device/stages/MacKembra.h"
#include "scanner/device/stages/TScannerModelKembra.h"
#include "scanner/pipeline/Tbuffer.h"
#include "tests/scanner-sim/SimBundle.h"
#include "tests/support/scan/SourcePass.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint16_t kProduct = 0x0401;
constexpr std::uint32_t kWaitMs = 250;
constexpr std::int32_t kBand = 64;

double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The simulator's installed definitions and a script of the run's own
// (the model class needs its convolution entry), preferences beside it.
void Environment() {
  static const bool done = orv_bench::UseSimulator(
      ORV_SIM_ROOT, "/tmp/scan-source-bench-XXXXXX",
      orv_scanner_sim::ScriptText("<key>entries</key><dict><key>convolution</key><dict/></dict>",
                                  kProduct,
                                  "<key>connected</key><array><integer>1025</integer></array>"));
  (void)done;
}

void scan_source_a4(benchmark::State& state) {
  Environment();
  cCollabMap board;
  orv_test::SourcePass engine(&board, {0, 0, 3508, 2550}, 300);
  Zorla::_SCAN_DEV_INFO device{};
  if (MacKembra::FindFirstScanner(device) != 0) {
    state.SkipWithError("no scanner");
    return;
  }
  TScannerModelKembra source(&board, device);
  if (source.initDriver() != 0) {
    state.SkipWithError("initDriver failed");
    return;
  }
  std::vector<std::uint8_t> destination;
  std::size_t total = 0;
  double best = 0;
  for (auto _ : state) {
    if (source.init() != 0) {
      state.SkipWithError("init failed");
      break;
    }
    Tbuffer band(&source.fOutputMap);
    band.resize(kBand);
    const auto bytesPerLine = std::size_t(source.fOutputMap.fBytesPerRow);
    total = bytesPerLine * std::size_t(source.fOutputMap.fHeight);
    destination.resize(total);
    // The first pull of no lines starts the scan: the page is rendered into
    // the simulator's memory outside the measured time.
    std::int32_t none = 0;
    if (source.getImage(&none, &band) != 0) {
      state.SkipWithError("the scan cannot start");
      break;
    }
    const Clock::time_point start = Clock::now();
    std::size_t got = 0;
    for (;;) {
      std::int32_t count = kBand;
      if (source.getImage(&count, &band) != 0) {
        state.SkipWithError("the scan failed");
        break;
      }
      if (count == 0) break;
      const std::size_t bytes = std::size_t(count) * bytesPerLine;
      std::memcpy(destination.data() + got, band.data(), bytes);
      got += bytes;
    }
    const double elapsed = Seconds(start);
    source.term();
    if (got != total) {
      state.SkipWithError("the scan ended early");
      break;
    }
    benchmark::DoNotOptimize(destination.data());
    state.SetIterationTime(elapsed);
    if (best == 0 || elapsed < best) best = elapsed;
  }
  state.SetBytesProcessed(std::int64_t(total) * state.iterations());
  state.counters["best_MBps"] = best > 0 ? double(total) / best / 1e6 : 0;
  state.counters["MB"] = double(total) / 1e6;
}

void scan_source_a4_reference(benchmark::State& state) {
  Environment();
  KembraPtr driver;
  TScanMacKembra().OpenMacKembra(kProduct, &driver);
  std::uint8_t id[16] = {std::uint8_t(kProduct), std::uint8_t(kProduct >> 8)};
  if (!driver || driver->initDriver(id, L"Scanvela", 6, L"Scanvela") < 0) {
    state.SkipWithError("initDriver failed");
    return;
  }
  std::vector<std::uint8_t> destination;
  std::size_t total = 0;
  double best = 0;
  for (auto _ : state) {
    std::uint32_t bytesPerLine = 0, lines = 0;
    // The page is rendered into the simulator's memory at the scan's start,
    // outside the measured time.
    if (!orv_bench::StartA4Scan(*driver, &bytesPerLine, &lines)) {
      state.SkipWithError("the scan cannot start");
      break;
    }
    total = std::size_t{bytesPerLine} * lines;
    const double elapsed =
        orv_bench::ReadWithScan2(*driver, destination, bytesPerLine, lines, kWaitMs);
    if (elapsed < 0) {
      state.SkipWithError("the scan failed");
      break;
    }
    driver->scanTerm();
    benchmark::DoNotOptimize(destination.data());
    state.SetIterationTime(elapsed);
    if (best == 0 || elapsed < best) best = elapsed;
  }
  driver->closeDriver();
  state.SetBytesProcessed(std::int64_t(total) * state.iterations());
  state.counters["best_MBps"] = best > 0 ? double(total) / best / 1e6 : 0;
  state.counters["MB"] = double(total) / 1e6;
}

BENCHMARK(scan_source_a4)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(scan_source_a4_reference)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

}  // namespace
