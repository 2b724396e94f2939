// The driver object reading a full page: an A4 300 dpi RGB page (2550 x
// 3508 pixels, 26.8 MB) held in the simulated scanner's memory, read by
// CKembra::scan2 (opened through the scanner-access holder on the
// simulator's installed definition), beside ScanThreadMac::Scan reading the
// same page on a session of its own in the same run (the reference). Wall
// time of the reading alone, best of the runs (each scan starts a new
// reader thread, and where the scheduler puts it changes the figure).

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/SimPageRead.h"
#include "scanner/device/kembra/CKembra.h"
#include "tests/scanner-sim/SimBundle.h"

namespace {

constexpr std::uint16_t kProduct = 0x0401;
constexpr std::uint32_t kWaitMs = 250;

class BenchKembra : public CKembra {
 public:
  Result loadScanAttrib() override { return LoadProfileAttributes("sv" + ModelString()); }
};

// The installed definitions of the simulator, preferences in a folder of
// the run's own.
void Environment() {
  static const bool done =
      orv_bench::UseSimulator(ORV_SIM_ROOT, "/tmp/kembra-bench-XXXXXX", std::string());
  (void)done;
}

void kembra_scan2_a4(benchmark::State& state) {
  // The line bench.sh prints under the figure.
  state.SetLabel("goal ratio 0.9");
  Environment();
  BenchKembra driver;
  std::uint8_t id[16] = {std::uint8_t(kProduct), std::uint8_t(kProduct >> 8)};
  if (driver.initDriver(id, L"Scanvela", 6, L"Scanvela") < 0) {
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
    if (!orv_bench::StartA4Scan(driver, &bytesPerLine, &lines)) {
      state.SkipWithError("the scan cannot start");
      break;
    }
    total = std::size_t{bytesPerLine} * lines;
    const double elapsed =
        orv_bench::ReadWithScan2(driver, destination, bytesPerLine, lines, kWaitMs);
    if (elapsed < 0) {
      state.SkipWithError("the scan failed");
      break;
    }
    driver.scanTerm();
    benchmark::DoNotOptimize(destination.data());
    state.SetIterationTime(elapsed);
    if (best == 0 || elapsed < best) best = elapsed;
  }
  driver.closeDriver();
  state.SetBytesProcessed(std::int64_t(total) * state.iterations());
  state.counters["best_MBps"] = double(total) / best / 1e6;
  state.counters["MB"] = double(total) / 1e6;
}

void kembra_scan2_a4_reference(benchmark::State& state) {
  Environment();
  orv_scanner_sim::DriverBundle driver(std::string(ORV_SIM_ROOT) +
                                       "/Library/Application Support/Orvane/Scanwise/LIB/"
                                       "OrvScanSim.bundle");
  orv_scanner_sim::OpenScanner scanner(driver, kProduct);
  const SCANNER_PARAMETERS page = orv_scanner_sim::ColorScan(2550, 3508, 300);
  std::vector<std::uint8_t> destination;
  std::size_t total = 0;
  double best = 0;
  for (auto _ : state) {
    const OrvScanInfo info = scanner.StartScan(page);
    total = std::size_t{info.bytesPerLine} * info.lines;
    const double elapsed = orv_bench::ReadWithScanThread(scanner, info, destination, kWaitMs);
    if (elapsed < 0) {
      state.SkipWithError("the scan failed");
      break;
    }
    benchmark::DoNotOptimize(destination.data());
    state.SetIterationTime(elapsed);
    if (best == 0 || elapsed < best) best = elapsed;
    std::uint32_t error = 0;
    scanner.scanner()->endScan(scanner.session(), &error);
  }
  state.SetBytesProcessed(std::int64_t(total) * state.iterations());
  state.counters["best_MBps"] = double(total) / best / 1e6;
  state.counters["MB"] = double(total) / 1e6;
}

BENCHMARK(kembra_scan2_a4)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(kembra_scan2_a4_reference)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);

}  // namespace
