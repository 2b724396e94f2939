// Halftoning a 5100 × 6600 XRGB32 photo page (Letter at 600 dpi) in bands
// of 128 rows: to the H840's normal planes (K, C, M, Y, one bit, 600 dpi),
// beside the same page's extraction alone (the CUPS raster stream read and
// cut into XRGB32 printing bands) as the reference; and, reported alone, to
// its best planes (colour at 1200 dpi, black at 600), and the whole road of
// the H840's halftoning renderer (engine, band walk, command generator,
// command sender) to a sink that counts the bytes, at normal and best
// quality.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "driver/io/IIOInterface.h"
#include "driver/model/APDEManager.h"
#include "driver/model/APrinterInformation.h"
#include "driver/pdl/PDLCommand/ACommandSender.h"
#include "driver/raster/ARasterDataSourceImplCUPS.h"
#include "driver/raster/ARasterPage.h"
#include "driver/raster/IRenderer.h"
#include "driver/raster/formats/ARasterFormat.h"
#include "platform/calvane/Calvane.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/attributes/IAttributeMgr.h"
#include "platform/orvutils/attributes/PrinterInfoDefs.h"
#include "platform/orvutils/settings/AJobSettingsServer.h"
#include "tests/support/MemoryStream.h"
#include "tests/support/RasterFixtures.h"
#include "tests/support/StubIO.h"

namespace {

// Builds one synthetic photo page and times three things over it: the halftoning engine called
// directly, the raster reader that only cuts the page into bands, and the full renderer writing to
// a sink. The page exists in two forms, XRGB32 in memory and a CUPS raster stream, both generated
// from the same seed in the same pixel order, so the measurements work on equal pixels. Both forms
// are built on first use and kept for the process, before the timed loops begin. Engines, readers
// and renderers are created inside the loops, so their setup is part of the time.
const unsigned kWidth = 5100, kHeight = 6600, kBand = 128;

// The photo-like pattern of the raster benchmark: gradients with noise.
void Pixel(unsigned x, unsigned y, unsigned& seed, unsigned char* rgb) {
  // The seed is carried from pixel to pixel, so the noise depends on the order of the calls. Bits
  // 16 to 18 give a value from 0 to 7, added alike to the three channels.
  seed = seed * 1103515245u + 12345u;
  const unsigned noise = (seed >> 16) & 7;
  // The mask lets values wrap instead of clamping: at x = 5099 the gradient is 254, and noise 7
  // makes 261, stored as 5.
  rgb[0] = static_cast<unsigned char>((x * 255 / kWidth + noise) & 0xFF);
  rgb[1] = static_cast<unsigned char>((y * 255 / kHeight + noise) & 0xFF);
  // This channel wraps even without noise, since the far corner gives (5099 + 6599) / 40 = 292,
  // stored as 36.
  rgb[2] = static_cast<unsigned char>(((x + y) / 40 + noise) & 0xFF);
}

const std::vector<unsigned char>& XRGBPage() {
  static const std::vector<unsigned char> page = [] {
    // The zero fill also sets the unused first byte of the four, which the loop skips with its +
    // 1.
    std::vector<unsigned char> p(std::size_t{kWidth} * kHeight * 4, 0);
    unsigned seed = 1;
    // Rows outside, columns inside, starting from seed 1: RGBStream must keep the same order or
    // the two pages differ in their noise.
    for (unsigned y = 0; y < kHeight; ++y)
      for (unsigned x = 0; x < kWidth; ++x)
        Pixel(x, y, seed, &p[(std::size_t{y} * kWidth + x) * 4 + 1]);
    return p;
  }();
  return page;
}

const std::vector<unsigned char>& RGBStream() {
  static const std::vector<unsigned char> stream = [] {
    orv_test::PageSpec spec;
    spec.width = kWidth;
    spec.height = kHeight;
    spec.resolution = 600;
    spec.colorSpace = CUPS_CSPACE_RGB;
    spec.bitsPerPixel = 24;
    spec.pixels.resize(std::size_t{kWidth} * kHeight * 3);
    unsigned seed = 1;
    for (unsigned y = 0; y < kHeight; ++y)
      for (unsigned x = 0; x < kWidth; ++x)
        Pixel(x, y, seed, &spec.pixels[(std::size_t{y} * kWidth + x) * 3]);
    return orv_test::WriteRaster({spec}, false);
  }();
  return stream;
}

// Two levels make a one-bit plane. Fields not named here stay zero through the empty initialiser.
TOrvDyeFormat Dye(int32_t code, uint16_t res) {
  TOrvDyeFormat d{};
  d.dyeCode = code;
  d.levels = 2;
  d.horizontalResolution = d.verticalResolution = res;
  d.dropVolume = -1;
  return d;
}

// Only the colour dyes follow colourRes; the first dye, black, stays at 600 dpi in both
// benchmarks.
void Halftone(benchmark::State& state, uint16_t colourRes) {
  const auto& page = XRGBPage();
  std::vector<TOrvDyeFormat> dyes{Dye(0, 600), Dye(2, colourRes), Dye(4, colourRes),
                                  Dye(6, colourRes)};
  // The output band is sized for the colour resolution: 5100 × 128 at 600, and 10200 × 256 at
  // 1200.
  const uint32_t width = kWidth * colourRes / 600, height = kBand * colourRes / 600;
  // One buffer serves the output bands in turn, so it must be sized from the same dyes, width and
  // height as they are, and outlive them.
  std::vector<unsigned char> buffer(TOrvBandCalculateOutputBandSize(dyes.data(), 4, width, height));
  for (auto _ : state) {
    TOrvHalftoneRef h = TOrvHalftoneCreate();
    TOrvHalftoneStartJob(h);
    TOrvHalftoneStartPage(h);
    TOrvConfig c{};
    c.recordSize = sizeof c;
    // The configuration points into dyes, which therefore lives outside the loop, longer than the
    // engine.
    c.dyeFormats = dyes.data();
    c.dyeCount = 4;
    // At most 10200 + 50 = 10250, which fits the 16-bit field.
    c.bandWidth = uint16_t(width + 50);
    TOrvHalftoneConfigure(h, &c);
    std::size_t bytes = 0;
    for (unsigned y = 0; y < kHeight; y += kBand) {
      TOrvBandRef out = TOrvBandCreateWithBuffer(dyes.data(), 4, width, height, buffer.data(), 0);
      TOrvBandRef rgb = TOrvRGBBandCreateWithBuffer(uint16_t(kWidth), uint16_t(kBand), 600, 600,
                                                    page.data() + std::size_t{y} * kWidth * 4, 1);
      TOrvHalftoneProcessBand(h, nullptr, rgb, out);
      TOrvBandReset(out);
      // No call here asks for the next raster, so the walk relies on TOrvBandGotoNextPlane to move
      // on after a raster's last plane.
      for (unsigned r = 0; r < TOrvBandGetHeight(out); ++r) {
        const TOrvRasterDescription* d = TOrvBandDescribeCurrentRaster(out);
        for (unsigned p = 0; p < d->numPlanes; ++p) {
          bytes += TOrvBandGetCurrentPlaneSize(out);
          TOrvBandGotoNextPlane(out);
        }
      }
      TOrvBandDelete(rgb);
      TOrvBandDelete(out);
    }
    // Closing mirrors opening: page, then job, then the engine itself.
    TOrvHalftoneEndPage(h, nullptr);
    TOrvHalftoneEndJob(h);
    TOrvHalftoneDelete(h);
    benchmark::DoNotOptimize(bytes);
  }
}

void Extract(benchmark::State& state) {
  const auto& stream = RGBStream();
  for (auto _ : state) {
    // A new stream for each iteration, so that reading starts again at the first byte.
    orv_test::MemoryStream raster(stream.data(), stream.size());
    CUPS::ARasterPageJob job;
    job.inputResolution = PMResolution{600, 600};
    // PMRect runs top, left, bottom, right in points: 612 / 72 × 600 = 5100 pixels across and 792
    // / 72 × 600 = 6600 down.
    job.paperRect = job.pageRect = PMRect{0, 0, 792, 612};
    job.bandHeightMax = kBand;
    job.bandHeightMultiply = 8;
    CUPS::ARasterPage reader;
    reader.Configure(job, CreateRasterFormatXRGB32());
    reader.Attach(raster.get());
    ARasterDataSourceImplCUPS source(&reader);
    source.BeginPage(&reader);
    // One call may return several bands, so the sizes are summed rather than the calls counted.
    std::size_t bands = 0;
    while (!source.AtEOF()) bands += source.GetBandRef()->bands.size();
    source.EndPage(false);
    benchmark::DoNotOptimize(bands);
  }
}

namespace util = com_orv_cups_tessel1_util_1_0;

// The device end of the command sender: counts what it is given.  It cannot
// tell whether it buffers, so the sender writes each command on the caller's
// thread.
class ACountingSink : public orv_test::AStubIO {
 public:
  std::size_t bytes = 0;
  void ToDevice(const char*, unsigned long length, CmdState) override { bytes += length; }
};

// The page's printing bands of 128 rows, one at a time.
class APageBands : public IRasterDataSource {
 public:
  // The returned object is a member that the next call overwrites, so a caller must finish with
  // one band before asking for another.
  MultiRasterBand* GetBandRef() override {
    const auto& page = XRGBPage();
    RasterBand band;
    // 51 full bands reach row 6528, and the last one holds the remaining 72 rows.
    band.mainLines = std::min(kBand, kHeight - fRow);
    band.mainWidth = kWidth;
    band.mainRowBytes = kWidth * 4;
    band.mainBitsPerPixel = 32;
    // The cast only satisfies the field's type. The band points straight into the shared page, so
    // a consumer that wrote to it would change the input of later runs.
    band.mainData = const_cast<unsigned char*>(page.data()) + std::size_t{fRow} * kWidth * 4;
    band.mainDataSize = band.mainLines * band.mainRowBytes;
    fRow += band.mainLines;
    fBands.bands = {band};
    return &fBands;
  }
  bool AtEOF() const override { return fRow >= kHeight; }

 private:
  unsigned fRow = 0;
  MultiRasterBand fBands;
};

// The H840 with Tarnwick on, at `quality`, through its renderer.
void Road(benchmark::State& state, const char* quality) {
  util::AutoResource<util::IAttributeMgr> mgr(util::AAttributeMgrFactory::Create());
  mgr->Load(util::AOrvString(ORV_DRIVER_BUNDLE "/Contents/Resources/XMLData"), false, nullptr,
            util::kPrintersDirectoryKey);
  mgr->SetSpecialLocation(util::AOrvString(util::kPMResourcesSpecialLocationKeyword),
                          util::AOrvString(ORV_DRIVER_BUNDLE "/Contents/Resources"));
  util::AutoResource<IPrinterInformation> info(
      ACRPrinterInformation::Create(util::AOrvString("Tessel_H840"), *mgr, nullptr));
  // The settings come from the printer information and the attribute manager, so both must be
  // ready first.
  std::unique_ptr<util::AJobSettings> settings(APDEManager().CreateJobSettings(info.get(), *mgr));
  util::ASetting* mode = settings->SettingFromCodeName(util::AOrvString("OutputMode"));
  // The quality has to be chosen before the renderer is created from these settings.
  mode->SetValue(mode->FindValue(util::AOrvString(quality)), false, true);
  info->SetJSServer(util::AJobSettingsServer(*settings));
  info->SetBiDirectionalConnectionEnabled(true);
  util::ABundle bundle;
  XRGBPage();  // made once, outside the measured loop
  std::size_t bytes = 0;
  for (auto _ : state) {
    // Sink, sender and renderer are declared in order of dependence, so they are destroyed in
    // reverse, the sink last.
    ACountingSink sink;
    ACommandSender sender(sink);
    util::AutoResource<IRenderer> renderer(
        ACRRenderer::Create(settings.get(), &sender, info.get(), nullptr, nullptr, bundle));
    renderer->OpenJob();
    renderer->OpenPage();
    APageBands bands;
    while (!bands.AtEOF()) renderer->ProcessOneSystemBand(&bands);
    renderer->ClosePage();
    renderer->CloseJob();
    // Read after CloseJob, so that bytes sent while closing are counted too.
    bytes = sink.bytes;
  }
  // A plain counter holding the last iteration's page, neither a sum nor a rate.
  state.counters["stream_bytes"] = double(bytes);
}

void BM_Halftone_XRGB32_to_KCMY600(benchmark::State& state) { Halftone(state, 600); }
void BM_Halftone_XRGB32_to_KCMY600_reference(benchmark::State& state) { Extract(state); }
void BM_Halftone_XRGB32_to_K600_CMY1200(benchmark::State& state) { Halftone(state, 1200); }
void BM_Halftone_H840_road_normal(benchmark::State& state) { Road(state, "normal"); }
void BM_Halftone_H840_road_best(benchmark::State& state) { Road(state, "best"); }

}  // namespace

BENCHMARK(BM_Halftone_XRGB32_to_KCMY600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Halftone_XRGB32_to_KCMY600_reference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Halftone_XRGB32_to_K600_CMY1200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Halftone_H840_road_normal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Halftone_H840_road_best)->Unit(benchmark::kMillisecond);
