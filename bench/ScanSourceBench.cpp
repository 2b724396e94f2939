// The scanner source reading a full page: an A4 300 dpi RGB final (2550 x
// 3508 pixels, 26.8 MB) held in the simulated scanner's memory, pulled
// through TScannerModelKembra::getImage in bands of 64 lines into a memory
// sink (each pull lands in the sink's next rows, as a sink that keeps the
// page hands its own memory down), beside CKembra::scan2 of the same scan
// by a driver object of the same model class reading it whole into memory
// (the reference). Each iteration is one round of both, in turns first, so
// that the machine's load meets both alike; wall time of the reading
// alone. The figures are the medians and the bests of the rounds (each
// scan starts a new reader thread, and where the scheduler puts it moves
// single runs).

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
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
      orv_scanner_sim::ScriptText("<key>entries</key><dict><key>convolution</key><dict/></dict>"
                                  "<key>apply-gamma</key><false/>",
                                  kProduct,
                                  "<key>connected</key><array><integer>1025</integer></array>"));
  (void)done;
}

// The source's side: one pass read whole into `sink`; the seconds the
// reading took, or a negative value when it failed.
double ReadWithSource(TScannerModelKembra& source, std::vector<std::uint8_t>& sink) {
  if (source.init() != 0) return -1;
  const auto bytesPerLine = std::size_t(source.fOutputMap.fBytesPerRow);
  const auto lines = source.fOutputMap.fHeight;
  sink.resize(bytesPerLine * std::size_t(lines));
  // The first pull of no lines starts the scan: the page is rendered into
  // the simulator's memory outside the measured time.
  Tbuffer none(&source.fOutputMap);
  std::int32_t zero = 0;
  if (source.getImage(&zero, &none) != 0) {
    source.term();
    return -1;
  }
  const Clock::time_point start = Clock::now();
  std::int32_t done = 0;
  while (done < lines) {
    Tbuffer band(&source.fOutputMap, kBand, sink.data() + std::size_t(done) * bytesPerLine);
    std::int32_t count = std::min(kBand, lines - done);
    if (source.getImage(&count, &band) != 0 || count == 0) break;
    done += count;
  }
  const double elapsed = Seconds(start);
  source.term();
  return done == lines ? elapsed : -1;
}

// The reference's side: the same scan read whole by scan2.
double ReadWithDriver(IKembra& driver, std::vector<std::uint8_t>& sink) {
  std::uint32_t bytesPerLine = 0, lines = 0;
  // The page is rendered into the simulator's memory at the scan's start,
  // outside the measured time.
  if (!orv_bench::StartA4Scan(driver, &bytesPerLine, &lines)) return -1;
  const double elapsed = orv_bench::ReadWithScan2(driver, sink, bytesPerLine, lines, kWaitMs);
  driver.scanTerm();
  return elapsed;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 != 0 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void scan_source_a4(benchmark::State& state) {
  // The line bench.sh prints under the figure.
  state.SetLabel("goal ratio 0.85");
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
  KembraPtr driver;
  TScanMacKembra().OpenMacKembra(kProduct, &driver);
  std::uint8_t id[16] = {std::uint8_t(kProduct), std::uint8_t(kProduct >> 8)};
  if (!driver || driver->initDriver(id, L"Scanvela", 6, L"Scanvela") < 0) {
    state.SkipWithError("the reference's initDriver failed");
    return;
  }
  std::vector<std::uint8_t> sourceSink, driverSink;
  std::vector<double> sourceTimes, driverTimes;
  bool sourceFirst = true;
  for (auto _ : state) {
    double ours = 0, theirs = 0;
    if (sourceFirst) {
      ours = ReadWithSource(source, sourceSink);
      theirs = ReadWithDriver(*driver, driverSink);
    } else {
      theirs = ReadWithDriver(*driver, driverSink);
      ours = ReadWithSource(source, sourceSink);
    }
    sourceFirst = !sourceFirst;
    if (ours < 0 || theirs < 0) {
      state.SkipWithError(ours < 0 ? "the source's scan failed" : "the reference's scan failed");
      break;
    }
    if (sourceSink != driverSink) {
      state.SkipWithError("the source and the reference read different pages");
      break;
    }
    benchmark::DoNotOptimize(sourceSink.data());
    state.SetIterationTime(ours);
    sourceTimes.push_back(ours);
    driverTimes.push_back(theirs);
  }
  driver->closeDriver();
  if (sourceTimes.empty()) return;
  const double total = double(sourceSink.size());
  state.SetBytesProcessed(std::int64_t(sourceSink.size()) * std::int64_t(sourceTimes.size()));
  state.counters["MB"] = total / 1e6;
  state.counters["median_MBps"] = total / Median(sourceTimes) / 1e6;
  state.counters["best_MBps"] =
      total / *std::min_element(sourceTimes.begin(), sourceTimes.end()) / 1e6;
  state.counters["reference_median_MBps"] = total / Median(driverTimes) / 1e6;
  state.counters["reference_best_MBps"] =
      total / *std::min_element(driverTimes.begin(), driverTimes.end()) / 1e6;
}

BENCHMARK(scan_source_a4)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(41);

}  // namespace
