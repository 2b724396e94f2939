#pragma once
// A ScannerDouble whose lines follow a pattern of the test's (Smooth: the
// slow gradients and shading of a photo, which lossy codecs keep well) and
// which can run a step of the test's, once a pass, when asked for a line
// past its last (the moment the pass has every line but has not ended).
// While a PatternScannerMaker lives, the class factory makes these.

#include "scanner/device/CZorlaClassFactory.h"
#include "tests/support/scan/ScannerDouble.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <utility>

namespace orv_test {

using ScanPattern = std::function<std::uint16_t(std::int32_t x, std::int32_t y, std::int32_t c)>;

class PatternScanner : public ScannerDouble {
 public:
  // Gradients across and down the page, a soft shading over them and a
  // fine texture: a few 8-bit levels from one pixel to the next.
  static std::uint16_t Smooth(std::int32_t x, std::int32_t y, std::int32_t c) {
    const double pi = std::numbers::pi;
    const double shade = std::sin(2 * pi * x / 150.0) * std::cos(2 * pi * y / 200.0);
    const double texture = std::sin(2 * pi * (x + y) / 24.0);
    return static_cast<std::uint16_t>(12000 + x * 20 + y * 16 + c * 3000 +
                                      std::lround(6000 * shade + 5000 * texture));
  }

  PatternScanner(cCollabMap* board, ScanPattern pattern, std::function<void()> atEnd)
      : ScannerDouble(board), fPattern(std::move(pattern)), fAtEnd(std::move(atEnd)) {}

  std::int16_t getImage(std::int32_t* count, Tbuffer* out) override {
    const std::int16_t result = ScannerDouble::getImage(count, out);
    if (result != 0 || count == nullptr) return result;
    if (*count == 0 && fAtEnd && fStepPass != fPasses) {
      fStepPass = fPasses;
      fAtEnd();
    }
    if (!fPattern) return result;
    const std::int32_t samples = fOutputMap.fSamplesPerPixel;
    for (std::int32_t i = 0; i < *count; ++i) {
      const std::int32_t y = fDelivered - *count + i;
      std::uint16_t* line = out->buf16(0, i);
      for (std::int32_t x = 0; x < fOutputMap.fWidth; ++x) {
        for (std::int32_t c = 0; c < samples; ++c) line[x * samples + c] = fPattern(x, y, c);
      }
    }
    return result;
  }

 private:
  ScanPattern fPattern;
  std::function<void()> fAtEnd;
  std::int32_t fStepPass = 0;
};

// Takes over the class factory from the maker in place while it lives
// and gives it back after.
class PatternScannerMaker {
 public:
  explicit PatternScannerMaker(ScanPattern pattern, std::function<void()> atEnd = {}) {
    Pattern() = std::move(pattern);
    AtEnd() = std::move(atEnd);
    fPrevious = CZorlaClassFactory::SetKembraScanModelMaker(&Make);
  }
  PatternScannerMaker(const PatternScannerMaker&) = delete;
  PatternScannerMaker& operator=(const PatternScannerMaker&) = delete;
  ~PatternScannerMaker() {
    CZorlaClassFactory::SetKembraScanModelMaker(fPrevious);
    Pattern() = nullptr;
    AtEnd() = nullptr;
  }

 private:
  static Tsource* Make(cCollabMap* board, char*) {
    return new PatternScanner(board, Pattern(), AtEnd());
  }
  static ScanPattern& Pattern() {
    static ScanPattern pattern;
    return pattern;
  }
  static std::function<void()>& AtEnd() {
    static std::function<void()> atEnd;
    return atEnd;
  }

  CZorlaClassFactory::Maker fPrevious = nullptr;
};

}  // namespace orv_test
