// A 300 dpi colour scan of the test backend's whole 200 x 200 mm bed
// (Color pattern, 2362 x 2362 pixels, 16.7 MB) through the SANE driver
// bundle and the read-ahead thread into memory, with the base gamma tables
// sent, the bundle opened and closed each time as scanimage opens the
// device; beside scanimage -d test:0 of the same scan to /dev/null in the
// same run (wall time of its whole process). Both report bytes per second
// of wall time.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "scanner/abi/ScannerProductIds.h"
#include "scanner/device/ScanThreadMac.h"
#include "scanner/pipeline/Ttonemap.h"
#include "tests/scanner-sim/SimBundle.h"
#include "tests/support/SaneTestConfig.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::int64_t kBytes = 2362LL * 2362 * 3;

orv_sane_test::SaneConfig& Config() {
  static orv_sane_test::SaneConfig config(
      std::map<std::string, std::string>{{"test-picture", "\"Color pattern\""}});
  return config;
}

void SaneScan(benchmark::State& state) {
  // The line bench.sh prints under the figure.
  state.SetLabel("target ratio 0.5");
  Config();
  orv_scanner_sim::DriverBundle driver(std::string(ORV_SANE_LIB) + "/OrvSane.bundle");
  Ttonemap curve(65536, kGammaFormulaPlain);
  curve.gamma(2.2, 4.0);
  std::vector<std::uint8_t> table(8192);
  for (int k = 0; k < 4096; ++k) {
    table[2 * static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(curve[16 * k]);
    table[2 * static_cast<std::size_t>(k) + 1] = static_cast<std::uint8_t>(curve[16 * k] >> 8);
  }
  const SCANNER_PARAMETERS page = orv_scanner_sim::ColorScan(2362, 2362, 300);
  std::vector<std::uint8_t> destination(kBytes);
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    orv_scanner_sim::OpenScanner scanner(driver, ORV_SANE_PRODUCT_ID);
    std::uint32_t terr = 0;
    OrvScanInfo info{};
    scanner.scanner()->setParameters(scanner.session(), &page, &info, &terr);
    scanner.scanner()->gamma(scanner.session(), 8192, table.data(), table.data(), table.data(),
                             &terr);
    info = scanner.StartScan(page);
    ScanThreadMac thread;
    thread.SetEventNotify(scanner.table().eventNotify);
    thread.SetCancellation(true);
    std::size_t got = 0;
    std::int16_t phase = 2, status = 0;
    while (got < destination.size()) {
      std::uint32_t delivered = 0;
      bool timedOut = false;
      if (!thread.Scan(phase, destination.data() + got,
                       static_cast<std::uint32_t>(destination.size() - got), delivered, status,
                       info.bytesPerLine, info.lines, scanner.scanner(), scanner.session(), 250,
                       timedOut) ||
          (status != 0 && status != TERR_SCANNER_END_OF_PAGE))
        break;
      phase = 0;
      got += delivered;
    }
    thread.Stop(true);
    scanner.scanner()->endScan(scanner.session(), &terr);
    benchmark::DoNotOptimize(destination.data());
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    if (got != destination.size()) state.SkipWithError("the scan ended short");
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(SaneScan)->Name("sane_bed_300dpi")->UseManualTime()->Unit(benchmark::kMillisecond);

void Scanimage(benchmark::State& state) {
  Config();
  for (auto _ : state) {
    if (std::system("scanimage -d test:0 --mode Color --resolution 300 -l 0 -t 0 -x 200 -y 200 "
                    "> /dev/null 2>&1") != 0)
      state.SkipWithError("scanimage failed");
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(Scanimage)
    ->Name("sane_bed_300dpi_reference")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
