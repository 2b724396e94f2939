// A memory transfer through the TWAIN bridge: orv-scan --twain (the engine
// on the simulated scanner) scans the whole bed (8.5 x 11.69 inches, A4's
// length) at 600 dpi in colour, 5100 x 7016 pixels, 107 MB; each iteration
// hands the image over in 1 MiB strips to the data source's end played in
// this process (tests/twain-sim), and the next image is scanned outside
// the time measured. Beside it, read(2) of the raw scan file the strips
// are cut from, in 1 MiB blocks.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/TwainApplication.h"
#include "platform/twain/TwainCapability.h"
#include "platform/twain/TwainWire.h"
#include "tests/support/TwainOneValue.h"
#include "tests/twain-sim/TwainSim.h"

namespace {

namespace tw = orv::twain;
using orv::twainsim::Step;

constexpr TW_UINT32 kStrip = 1u << 20;
constexpr TW_UINT32 kDpi = 600;

Step Triplet(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, tw::Bytes data,
             TW_UINT32 size = tw::kGenericDataSize) {
  Step step;
  step.dg = dg;
  step.dat = dat;
  step.msg = msg;
  step.data = std::move(data);
  step.dataSize = size;
  return step;
}

Step Set(TW_UINT16 cap, TW_UINT16 type, TW_UINT32 value) {
  tw::Bytes flat = orv_test::FlatOneValue(cap, type, value);
  const auto size = TW_UINT32(flat.size());
  return Triplet(DG_CONTROL, DAT_CAPABILITY, MSG_SET, std::move(flat), size);
}

bool Succeeded(const std::vector<orv::twainsim::Outcome>& outcomes, TW_UINT16 last) {
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    const TW_UINT16 want = i + 1 == outcomes.size() ? last : TW_UINT16(TWRC_SUCCESS);
    if (outcomes[i].sent != 0 || outcomes[i].record.Result != want) return false;
  }
  return !outcomes.empty();
}

// The application with its session open and the image scanned; the session
// ends and the program with it when the last benchmark is done.
class Session {
 public:
  Session() {
    if (!fApp.Serving()) {
      fWhy = "orv-scan --twain does not serve the bridge";
      return;
    }
    TW_USERINTERFACE ui{};
    const auto begun = orv::twainsim::Play(orv::twainsim::Script{
        "bench",
        6000,
        {Set(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_RGB), Set(ICAP_XRESOLUTION, TWTY_FIX32, kDpi),
         Triplet(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, tw::Encode(ui)),
         Triplet(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, tw::Encode(TW_IMAGEINFO{}))}});
    if (!Succeeded(begun, TWRC_SUCCESS) ||
        !tw::Decode(begun.back().answer.data(), begun.back().answer.size(), fInfo)) {
      fWhy = "the session did not scan";
      return;
    }
    fRawFile = orv_bench::RawScanFile(fApp.Temporary());
    std::error_code error;
    fRawBytes = std::filesystem::file_size(fRawFile, error);
    if (error || fRawBytes <= 20 || fInfo.ImageLength <= 0) {
      fWhy = "no raw scan file";
      return;
    }
    // Each strip holds the rows that fit into 1 MiB.
    const std::uint64_t rowBytes = (fRawBytes - 20) / std::uint64_t(fInfo.ImageLength);
    const std::uint64_t rows = kStrip / rowBytes;
    fStrips = (std::uint64_t(fInfo.ImageLength) + rows - 1) / rows;
    fImageBytes = fRawBytes - 20;
    fReady = true;
  }
  ~Session() {
    if (fReady) {
      orv::twainsim::Play(orv::twainsim::Script{
          "bench",
          600,
          {Triplet(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, tw::Encode(TW_PENDINGXFERS{})),
           Triplet(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, tw::Encode(TW_USERINTERFACE{}))}});
    }
  }

  // The image's information again: each transfer ends its image, so this
  // scans the next.
  bool Scan() {
    return Succeeded(orv::twainsim::Play(orv::twainsim::Script{
                         "bench",
                         6000,
                         {Triplet(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, tw::Encode(TW_IMAGEINFO{}))}}),
                     TWRC_SUCCESS);
  }
  // One transfer of the whole image, every strip: the seconds it took, or
  // a negative value when it failed.
  double Transfer() {
    TW_IMAGEMEMXFER memory{};
    memory.Memory.Length = kStrip;
    orv::twainsim::Script script{"bench", 600, {}};
    for (std::uint64_t i = 0; i < fStrips; ++i) {
      script.steps.push_back(Triplet(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, tw::Encode(memory)));
    }
    bool done = true;
    const auto start = std::chrono::steady_clock::now();
    orv::twainsim::Play(script, [&](std::size_t i, const orv::twainsim::Outcome& outcome) {
      const TW_UINT16 want = i + 1 == fStrips ? TWRC_XFERDONE : TWRC_SUCCESS;
      done = done && outcome.sent == 0 && outcome.record.Result == want &&
             outcome.image.size() == kStrip;
    });
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return done ? seconds : -1;
  }

  bool Ready() const { return fReady; }
  const char* Why() const { return fWhy.c_str(); }
  const std::string& RawFile() const { return fRawFile; }
  std::uint64_t ImageBytes() const { return fImageBytes; }

 private:
  orv_bench::TwainApplication fApp{ORV_SCAN_TOOL, ORV_SIM_ROOT};
  TW_IMAGEINFO fInfo{};
  std::string fRawFile;
  std::string fWhy;
  std::uint64_t fRawBytes = 0, fImageBytes = 0, fStrips = 0;
  bool fReady = false;
};

Session& TheSession() {
  static Session session;
  return session;
}

void MemoryTransfer(benchmark::State& state) {
  // The line bench.sh prints under the figure.
  state.SetLabel("goal ratio 0.5");
  Session& session = TheSession();
  if (!session.Ready()) {
    state.SkipWithError(session.Why());
    return;
  }
  bool scanned = true;  // the session's first scan
  for (auto _ : state) {
    const double seconds = scanned ? session.Transfer() : -1;
    if (seconds < 0) {
      state.SkipWithError("a transfer failed");
      break;
    }
    state.SetIterationTime(seconds);
    scanned = session.Scan();
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(session.ImageBytes()));
}
// The strips' wall time alone (the application works in its own
// process; the scan of the next image between the iterations is not
// counted).
BENCHMARK(MemoryTransfer)
    ->Name("twain_memxfer_bed_600dpi")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void ReadRawFile(benchmark::State& state) {
  Session& session = TheSession();
  if (!session.Ready()) {
    state.SkipWithError(session.Why());
    return;
  }
  orv_bench::ReadInBlocks(state, session.RawFile(), kStrip);
}
BENCHMARK(ReadRawFile)
    ->Name("twain_memxfer_bed_600dpi_reference")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
