#pragma once
// Shared pieces of the renderer tests: a small printer model whose paper
// sizes and types give the page geometry worked by hand in the tests, job
// settings read from option texts, a data source handing out band vectors,
// and a command sender that writes each command synchronously as one write
// of the recording I/O interface.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "driver/io/IIOInterface.h"
#include "driver/pdl/PDLCommand/ACommandSender.h"
#include "driver/raster/ARasterDataSourceImplCUPS.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/attributes/IAttributeMgr.h"
#include "platform/orvutils/settings/AJobSettings.h"
#include "tests/support/StubIO.h"

namespace render_test {

// Sizes in 1/2400 inch (0.03 pt).  Letter has 9 pt margins and 36 pt at
// the bottom; Plain paper limits the margins to 36 pt left and 18 pt
// bottom.  Letter_Borderless is Letter without margins, Big is 792 x 1224
// pt, Zero has no size, Custom takes custom sizes.
std::unique_ptr<com_orv_cups_tessel1_util_1_0::AJobSettings> Settings(
    std::vector<std::pair<char const*, char const*>> const& options);

// A white band (every row white) or a printed one.
RasterBand Band(std::uint32_t lines, std::uint32_t width, bool white);

class ABandSource : public IRasterDataSource {
 public:
  MultiRasterBand* GetBandRef() override { return fNull ? nullptr : &fBands; }
  bool AtEOF() const override { return fEOF; }

  MultiRasterBand fBands;
  bool fEOF = false;
  bool fNull = false;
};

// An I/O interface that records each write and cannot say whether it
// buffers, so a command sender over it has no thread and writes each
// command synchronously as one write.
class ARecordingIO : public orv_test::AStubIO {
 public:
  std::vector<std::string> writes;

  std::int32_t Retain() override { return ++fCount; }
  std::int32_t Release() override { return --fCount; }
  std::int32_t GetRetainCount() const override { return fCount; }
  void ToDevice(char const* bytes, unsigned long length, CmdState) override {
    writes.emplace_back(bytes, length);
  }

 private:
  std::int32_t fCount = 1;
};

// The recording interface and a thread-less command sender over it.
struct ARecordingSender {
  ARecordingSender() { Reset(); }
  ~ARecordingSender() { sender.reset(); }
  // A new interface and sender: nothing recorded, nothing cleared.
  void Reset() {
    sender.reset();
    io = std::make_unique<ARecordingIO>();
    sender = std::make_unique<ACommandSender>(*io);
  }
  std::vector<std::string> Commands() const { return io->writes; }
  std::unique_ptr<ARecordingIO> io;
  std::unique_ptr<ACommandSender> sender;
};

}  // namespace render_test
