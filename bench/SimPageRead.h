// For the benchmarks that read a page of the simulated scanner through the
// read-ahead thread: one started scan read whole by ScanThreadMac::Scan.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "scanner/device/ScanThreadMac.h"
#include "tests/scanner-sim/SimBundle.h"

namespace orv_bench {

// Reads the scan `info` describes into `destination` (sized to it) through
// a new ScanThreadMac, waiting `waitMs` at a time: the seconds the reading
// took, or a negative value when it failed.
inline double ReadWithScanThread(const orv_scanner_sim::OpenScanner& scanner,
                                 const OrvScanInfo& info, std::vector<std::uint8_t>& destination,
                                 std::uint32_t waitMs = 250) {
  const std::size_t total = std::size_t{info.bytesPerLine} * info.lines;
  destination.resize(total);
  ScanThreadMac thread;
  const auto start = std::chrono::steady_clock::now();
  std::size_t got = 0;
  std::int16_t phase = 2, status = 0;
  bool failed = false;
  while (got < total) {
    std::uint32_t delivered = 0;
    bool timedOut = false;
    const auto wanted = static_cast<std::uint32_t>(total - got);
    if (!thread.Scan(phase, destination.data() + got, wanted, delivered, status, info.bytesPerLine,
                     info.lines, scanner.scanner(), scanner.session(), waitMs, timedOut) ||
        (status != 0 && status != TERR_SCANNER_END_OF_PAGE && !timedOut)) {
      failed = true;
      break;
    }
    phase = 0;
    got += delivered;
  }
  thread.Stop(true);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return failed ? -1 : seconds;
}

}  // namespace orv_bench
