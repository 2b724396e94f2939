// Any dye set, sizes, resolutions and pixels: the framework answers with
// statuses and never reads or writes outside what it was given.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/calvane/Calvane.h"

namespace {

// Takes the fuzzer's bytes from the front and yields zeros once they run out, so a short input
// still decodes into a complete configuration and a started step can finish.
struct Input {
  const uint8_t* p;
  size_t n;
  uint8_t Byte() {
    if (n == 0) return 0;
    --n;
    return *p++;
  }
  uint16_t Word() { return uint16_t(Byte() | Byte() << 8); }
};

// The decoder picks from these two tables with the literal moduli 9 and 8, which are their
// lengths; a value added here is reached only if its modulus grows too.
const int32_t kCodes[] = {-1, 0, 1, 2, 4, 6, 10, 3, 13};
const uint16_t kDpi[] = {0, 150, 300, 600, 900, 1200, 2400, 7};

}  // namespace

// Decodes one input into a dye set and a configuration, runs a job of one page with up to four
// band or skip steps, then drains what the object still holds. The halftone calls' results are
// ignored, so the later calls also run after a refused configuration.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  std::vector<TOrvDyeFormat> dyes(in.Byte() % 6);
  for (auto& d : dyes) {
    d = TOrvDyeFormat{};
    d.dyeCode = kCodes[in.Byte() % 9];
    d.levels = in.Byte() % 18;
    d.horizontalResolution = kDpi[in.Byte() % 8];
    d.verticalResolution = kDpi[in.Byte() % 8];
    // The range is -2 to 65533, so negative and zero volumes occur too.
    d.dropVolume = int32_t(in.Word()) - 2;
  }
  TOrvConfig cfg{};
  cfg.recordSize = sizeof cfg;
  cfg.mediaType = in.Byte() % 8;
  cfg.dyeFormats = dyes.data();
  cfg.dyeCount = uint16_t(dyes.size());
  cfg.bandWidth = in.Word() % 300;
  cfg.saturation = int8_t(in.Byte());
  cfg.brightness = int8_t(in.Byte());
  cfg.colorTone = int8_t(in.Byte());
  cfg.cyanAdjustment = int8_t(in.Byte());
  cfg.inkDensity = int8_t(in.Byte());
  uint8_t flags = in.Byte();
  cfg.grayscale = flags & 1;
  cfg.grayscaleMode2 = flags & 2;
  cfg.kFortification = flags & 4;
  TOrvHalftoneRef h = TOrvHalftoneCreate();
  TOrvHalftoneStartJob(h);
  TOrvHalftoneStartPage(h);
  TOrvHalftoneConfigure(h, &cfg);
  // The input is checked only between steps: a step begun on the last byte completes with zeros.
  for (int step = 0; step < 4 && in.n > 0; ++step) {
    uint16_t op = in.Byte();
    uint16_t width = in.Byte() % 200, rows = in.Byte() % 24;
    uint16_t hdpi = kDpi[in.Byte() % 8], vdpi = kDpi[in.Byte() % 8];
    uint32_t outW = in.Word() % 600, outH = in.Byte() % 64;
    // Four bytes per RGB pixel; black rows are one bit per pixel rounded up to whole bytes, so a
    // width of 9 takes 2 bytes.
    std::vector<uint8_t> rgb(size_t(width) * rows * 4), k(size_t((width + 7) / 8) * rows);
    for (auto& b : rgb) b = in.Byte();
    for (auto& b : k) b = in.Byte();
    // The buffer has exactly the calculated size, with no slack, so that a write beyond it leaves
    // the vector's storage, where a memory checker can notice it. A size of zero is passed as a
    // null buffer.
    std::vector<uint8_t> buffer(
        TOrvBandCalculateOutputBandSize(dyes.data(), uint16_t(dyes.size()), outW, outH));
    TOrvBandRef out = TOrvBandCreateWithBuffer(dyes.data(), uint16_t(dyes.size()), outW, outH,
                                               buffer.empty() ? nullptr : buffer.data(), 0);
    if (op % 3 == 0) {
      TOrvHalftoneSkipWhite(h, uint16_t(in.Word()), out);
    } else {
      // Both input bands refer to vectors of this step, so they are deleted before those go out of
      // scope.
      TOrvBandRef r = TOrvRGBBandCreateWithBuffer(width, rows, hdpi, vdpi, rgb.data(), op & 4);
      TOrvBandRef kb = TOrvKBandCreateWithBuffer(width, rows, hdpi, vdpi, k.data(), op & 8);
      TOrvHalftoneProcessBand(h, kb, r, out);
      TOrvBandDelete(r);
      TOrvBandDelete(kb);
    }
    // The band is walked from its start, plane by plane within each raster, to touch every byte
    // that the band reports as its own.
    TOrvBandReset(out);
    for (uint16_t i = 0; i < TOrvBandGetHeight(out); ++i) {
      const TOrvRasterDescription* d = TOrvBandDescribeCurrentRaster(out);
      for (uint16_t p = 0; d != nullptr && p < d->numPlanes; ++p) {
        const uint8_t* bytes = TOrvBandGetCurrentPlane(out);
        uint16_t n = TOrvBandGetCurrentPlaneSize(out);
        // Being volatile, the sum keeps the compiler from dropping the reads.
        volatile uint8_t sink = 0;
        for (uint16_t j = 0; j < n; ++j) sink = sink + bytes[j];
        TOrvBandGotoNextPlane(out);
      }
    }
    TOrvBandDelete(out);
  }
  // The count is taken before the page ends, because it sets the height of the band that receives
  // the remaining rasters.
  uint16_t held = TOrvHalftoneGetNumRastersInBuffer(h);
  std::vector<uint8_t> tail(
      TOrvBandCalculateOutputBandSize(dyes.data(), uint16_t(dyes.size()), cfg.bandWidth, held));
  TOrvBandRef last = TOrvBandCreateWithBuffer(dyes.data(), uint16_t(dyes.size()), cfg.bandWidth,
                                              held, tail.empty() ? nullptr : tail.data(), 0);
  TOrvHalftoneEndPage(h, last);
  TOrvBandDelete(last);
  TOrvHalftoneEndJob(h);
  TOrvHalftoneDelete(h);
  return 0;
}
