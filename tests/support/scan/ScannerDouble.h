#pragma once
// A scanner source for tests of whole pipes: the hardware stage at the
// pipe's head, as the device layer's scanner model is. At init it fills a
// geometry control (the selection the board's kIMscanRect gives, in
// 300-dpi units, and the device's resolution limits) and offers it to the
// software stages in pipe order (1 ends the offer, 3 the negotiation);
// then it delivers coordinate-coded 16-bit lines (Sample(x, y, channel))
// at the width, height and resolution the control holds: gray (type 19)
// when the type asked through putType is a gray or one-bit one (12, 24,
// 26) or the scanner has no colour, else RGB (type 9); map scale 100. It
// publishes the device's identifiers (rescan capability, colour, bit
// depth, optical and maximum y resolution).
//
// It can deliver fewer lines than it announces (fEndAfter) or fail at a
// line (fFailAt, fError). Installing a ScannerMaker makes the class
// factory find it (the model's source check then gets one).

#include "scanner/device/CZorlaClassFactory.h"
#include "scanner/device/Tsource.h"
#include "scanner/pipeline/Geometry.h"
#include "scanner/pipeline/ScanControls.h"
#include "scanner/pipeline/Tbuffer.h"

#include <algorithm>
#include <cstdint>

namespace orv_test {

struct ScannerTraits {
  std::int32_t rescanCapable = 1;
  std::int32_t hasColor = 1;
  std::int32_t bitDepth = 16;
  std::int32_t optical = 4800;
  std::int32_t maxResolutionY = 9600;
  std::int32_t minResolution = 12;
  std::int32_t maxResolution = 9600;
};

class ScannerDouble : public Tsource {
 public:
  static std::uint16_t Sample(std::int32_t x, std::int32_t y, std::int32_t channel) {
    return static_cast<std::uint16_t>((y * 509 + x * 7 + channel * 20011) & 0xFFFF);
  }

  explicit ScannerDouble(cCollabMap* board, ScannerTraits traits = {})
      : Tsource(board), fTraits(traits) {
    fHardware = 1;
    for (COLLAB_MSG id : kPublished) CoPublish(id);
  }
  ~ScannerDouble() override {
    for (COLLAB_MSG id : kPublished) CoUnPublish(id);
  }

  std::int32_t fEndAfter = -1;  // deliver only this many lines
  std::int32_t fFailAt = -1;    // fail with fError when this line is asked for
  std::int16_t fError = 0;
  std::int32_t fDelivered = 0;
  std::int32_t fPasses = 0;
  std::int32_t fRequests = 0;
  TgeomControl fControl;  // the control as the last negotiation left it
  ScannerTraits fTraits;

  std::int16_t initDriver() override { return 0; }

  COLLAB_VALUE CoPublisherGetValue(COLLAB_MSG id) override {
    switch (id) {
      case kIMrescanCapable:
        return fTraits.rescanCapable;
      case kIMscannerHasColor:
        return fTraits.hasColor;
      case kIMscannerBitDepth:
        return fTraits.bitDepth;
      case kIMhwOpticalResolution:
        return fTraits.optical;
      case kIMhwMaxResolutionY:
        return fTraits.maxResolutionY;
      default:
        return 0;
    }
  }

  // The negotiation runs after every stage below has prepared its pass.
  std::int16_t preInit() override {
    ++fPasses;
    fDelivered = 0;
    fControl = TgeomControl();
    TrectBase selection;
    CoGetValue(kIMscanRect, &selection);
    fControl.originX = selection.left;
    fControl.originY = selection.top;
    fControl.extentX = selection.Width();
    fControl.extentY = selection.Height();
    fControl.minResX = fControl.minResY = fTraits.minResolution;
    fControl.maxResX = fControl.maxResY = fTraits.maxResolution;
    for (Transform* stage = fDownstream; stage != nullptr; stage = stage->fDownstream) {
      if (stage->fHardware != 0) continue;
      const std::int16_t answer = stage->delegateToHW(&fControl);
      if (answer == 1 || answer == 3) break;
    }
    const bool gray = fRequestedType == 24 || fRequestedType == 26 || fRequestedType == 12 ||
                      fTraits.hasColor == 0;
    fOutputMap.format(kFormat16Bit);
    fOutputMap.type(gray ? 19 : 9);
    fOutputMap.width(std::max(0, fControl.width));
    fOutputMap.height(std::max(0, fControl.height));
    fOutputMap.fXResolution = fControl.resX;
    fOutputMap.fYResolution = fControl.resY;
    fOutputMap.fXScale = fOutputMap.fYScale = 100;
    fInputMap = fOutputMap;
    fHeight = fOutputMap.fHeight;
    return 0;
  }

  std::int16_t getImage(std::int32_t* count, Tbuffer* out) override {
    if (count == nullptr || *count < 0) return 22;
    ++fRequests;
    const std::int32_t last = fEndAfter >= 0 ? std::min(fEndAfter, fHeight) : fHeight;
    const std::int32_t lines = std::max(0, std::min(*count, last - fDelivered));
    const std::int32_t samples = fOutputMap.fSamplesPerPixel;
    for (std::int32_t i = 0; i < lines; ++i) {
      const std::int32_t y = fDelivered + i;
      if (y == fFailAt) {
        fDelivered = y;
        *count = i;
        return fError;
      }
      // Sample(x, y, c), a step of 7 per pixel along the line.
      std::uint16_t* line = out->buf16(0, i);
      if (samples == 3) {
        std::uint16_t r = Sample(0, y, 0), g = Sample(0, y, 1), b = Sample(0, y, 2);
        for (std::int32_t x = 0; x < fOutputMap.fWidth; ++x, r += 7, g += 7, b += 7) {
          line[3 * x] = r;
          line[3 * x + 1] = g;
          line[3 * x + 2] = b;
        }
        continue;
      }
      for (std::int32_t c = 0; c < samples; ++c) {
        auto v = static_cast<std::uint16_t>(Sample(0, y, c));
        std::uint16_t* p = line + c;
        for (std::int32_t x = 0; x < fOutputMap.fWidth; ++x, p += samples, v += 7) *p = v;
      }
    }
    fDelivered += lines;
    *count = lines;
    return 0;
  }
  std::int16_t postTerm() override {
    fOutputMap.height(fDelivered);
    return 0;
  }

 private:
  static constexpr COLLAB_MSG kPublished[] = {kIMrescanCapable, kIMscannerHasColor,
                                              kIMscannerBitDepth, kIMhwOpticalResolution,
                                              kIMhwMaxResolutionY};
  std::int32_t fHeight = 0;
};

// Makes the class factory find a ScannerDouble while it lives (none when
// `present` is false); the last one made is `Last()`.
class ScannerMaker {
 public:
  explicit ScannerMaker(ScannerTraits traits = {}, bool present = true) {
    Traits() = traits;
    Present() = present;
    LastSlot() = nullptr;
    fPrevious = CZorlaClassFactory::SetKembraScanModelMaker(&Make);
  }
  ScannerMaker(const ScannerMaker&) = delete;
  ScannerMaker& operator=(const ScannerMaker&) = delete;
  ~ScannerMaker() {
    CZorlaClassFactory::SetKembraScanModelMaker(fPrevious);
    LastSlot() = nullptr;
  }

  static ScannerDouble* Last() { return LastSlot(); }
  void SetPresent(bool present) { Present() = present; }

 private:
  static Tsource* Make(cCollabMap* board, char*) {
    if (!Present()) return nullptr;
    auto* made = new ScannerDouble(board, Traits());
    LastSlot() = made;
    return made;
  }
  static ScannerTraits& Traits() {
    static ScannerTraits traits;
    return traits;
  }
  static bool& Present() {
    static bool present = true;
    return present;
  }
  static ScannerDouble*& LastSlot() {
    static ScannerDouble* last = nullptr;
    return last;
  }

  CZorlaClassFactory::Maker fPrevious = nullptr;
};

}  // namespace orv_test
