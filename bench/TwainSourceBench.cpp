// A memory transfer through the data source's entry: this process is the
// TWAIN application (orv-twainhost's source manager loading the bundle
// twainsource.ds); the source starts the launch table's 'ovSc', orv-scan
// --twain on the simulated scanner, which scans the whole bed (8.5 x 11.69
// inches, A4's length) at 600 dpi in colour, 5100 x 7016 pixels, 107 MB.
// Each iteration takes the image through DS_Entry in 1 MiB strips; the
// next image is scanned outside the time measured. Beside it, read(2) of
// the raw scan file the strips are cut from, in 1 MiB blocks.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "bench/TwainApplication.h"
#include "platform/twain/TwainCapability.h"
#include "tests/twain-host/SimulatedScanwise.h"
#include "tools/twainhost/SourceManager.h"

namespace {

namespace tw = orv::twain;

constexpr TW_UINT32 kStrip = 1u << 20;
constexpr TW_UINT32 kDpi = 600;

// The application with the source open, enabled and the image scanned;
// the session ends, and orv-scan with it, after the last benchmark.
class Session {
 public:
  Session() {
    // The bridge's end without a window (the installation's 'ovSc' is
    // Scanwise).
    fScanwise.NameApplication(ORV_SCAN_TOOL, {"--twain"});
    fHost.emplace(ORV_TWAIN_SOURCE_EXECUTABLE);
    TW_IDENTITY identity{};
    TW_USERINTERFACE ui{};
    fOpen = fHost->Loaded() &&
            fHost->Call(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &identity) == TWRC_SUCCESS;
    // The first forwarded triplet starts orv-scan, which inherits this
    // process's output: what it prints stays out of the benchmarks' report.
    const int report = ::dup(1);
    const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (report >= 0 && quiet >= 0) ::dup2(quiet, 1);
    const bool started = fOpen && Set(ICAP_XFERMECH, TWTY_UINT16, TWSX_MEMORY);
    if (report >= 0 && quiet >= 0) ::dup2(report, 1);
    if (quiet >= 0) ::close(quiet);
    if (report >= 0) ::close(report);
    if (!started || !Set(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_RGB) ||
        !Set(ICAP_XRESOLUTION, TWTY_FIX32, kDpi) ||
        fHost->Call(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui) != TWRC_SUCCESS || !Scan()) {
      return;
    }
    fRawFile = orv_bench::RawScanFile(fScanwise.Temporary());
    fReady = !fRawFile.empty();
  }
  ~Session() { End(); }

  // Ends the session: orv-scan ends with it. Before the process's exit,
  // while the source's own objects still stand.
  void End() {
    if (!fOpen) return;
    fOpen = false;
    fReady = false;
    TW_PENDINGXFERS pending{};
    TW_USERINTERFACE ui{};
    TW_IDENTITY identity{};
    // After a transfer its end; with an image scanned but not taken, the
    // pending transfers dropped.
    if (fHost->Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending) != TWRC_SUCCESS) {
      fHost->Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
    }
    fHost->Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
    fHost->Call(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &identity);
  }

  // The image's information: the first of an image scans it.
  bool Scan() {
    TW_IMAGEINFO info{};
    return fHost->Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info) == TWRC_SUCCESS &&
           info.ImageWidth > 0;
  }
  // One transfer of the whole image: the seconds it took, or a negative
  // value when it failed; `bytes` the bytes written into the strips.
  double Transfer(std::uint64_t& bytes) {
    bytes = 0;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
      TW_IMAGEMEMXFER memory{};
      memory.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
      memory.Memory.Length = kStrip;
      memory.Memory.TheMem = fStrip.data();
      const TW_UINT16 rc = fHost->Call(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &memory);
      if (rc != TWRC_SUCCESS && rc != TWRC_XFERDONE) return -1;
      bytes += memory.BytesWritten;
      benchmark::DoNotOptimize(fStrip.data());
      if (rc == TWRC_XFERDONE) break;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

  bool Ready() const { return fReady; }
  const std::string& RawFile() const { return fRawFile; }

 private:
  bool Set(TW_UINT16 cap, TW_UINT16 type, TW_UINT32 value) {
    TW_CAPABILITY capability{cap, TWON_ONEVALUE, nullptr};
    if (tw::SetupOneValue(&capability, type, value) != 0) return false;
    const TW_UINT16 rc = fHost->Call(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &capability);
    tw::FreeContainer(&capability);
    return rc == TWRC_SUCCESS;
  }

  orv_test::SimulatedScanwise fScanwise{ORV_SIM_ROOT};
  std::optional<orv::twainhost::SourceManager> fHost;
  std::vector<std::uint8_t> fStrip = std::vector<std::uint8_t>(kStrip);
  std::string fRawFile;
  bool fOpen = false;
  bool fReady = false;
};

Session* gSession = nullptr;

Session& TheSession() {
  if (gSession == nullptr) gSession = new Session;
  return *gSession;
}

void MemoryTransfer(benchmark::State& state) {
  Session& session = TheSession();
  if (!session.Ready()) {
    state.SkipWithError("the session did not scan");
    return;
  }
  bool scanned = true;  // the session's first scan
  std::uint64_t total = 0;
  for (auto _ : state) {
    std::uint64_t bytes = 0;
    const double seconds = scanned ? session.Transfer(bytes) : -1;
    if (seconds < 0) {
      state.SkipWithError("a transfer failed");
      break;
    }
    state.SetIterationTime(seconds);
    total += bytes;
    scanned = session.Scan();
  }
  state.SetBytesProcessed(std::int64_t(total));
}
// The strips' wall time alone (the application works in its own process;
// the scan of the next image between the iterations is not counted).
BENCHMARK(MemoryTransfer)
    ->Name("twainsource_memxfer_bed_600dpi")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void ReadRawFile(benchmark::State& state) {
  Session& session = TheSession();
  if (!session.Ready()) {
    state.SkipWithError("the session did not scan");
    return;
  }
  orv_bench::ReadInBlocks(state, session.RawFile(), kStrip);
}
BENCHMARK(ReadRawFile)
    ->Name("twainsource_memxfer_bed_600dpi_reference")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

// The benchmarks, then the session's end (orv-scan ends with it).
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  if (gSession != nullptr) gSession->End();
  benchmark::Shutdown();
  return 0;
}
