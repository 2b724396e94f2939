#pragma once
// De-echo: suppresses the faint horizontal copy of edges a few pixels to
// the side that some scanners make, by an edge-aware five-tap filter
// (taps at -2d, -d, 0, +d, +2d) in a square-root domain. Tap distance and
// strength follow the image's resolution and the scanner's de-echo mode
// for the current source (20226 transparencies, 20227 reflective; 0 off,
// 1, 2); the channel and its limits come from the scanner's destreak row
// for the effective resolution (20646, 20647). A colour image has its
// destreak channel filtered; its de-echo channel only where its two tap
// neighbours differ by at most the row's neighbourhood limit and the three
// samples stay at or below its pixel-value limit. Samples without a
// correction come out as they went in; so do the first and last 2d pixels.

#include "scanner/device/ScanAttribRecords.h"
#include "scanner/pipeline/Tbuf.h"

#include <cstdint>
#include <memory>

class TdeEcho : public Tbuf5 {
 public:
  static constexpr double kWeights[5] = {0.138, 0.222, 0.28, 0.222, 0.138};

  explicit TdeEcho(cCollabMap* board);
  ~TdeEcho() override;

  void CoReceiveMessage(COLLAB_MSG id) override;
  std::int16_t postInit() override;
  std::int16_t postTerm() override;
  std::int16_t processLine(std::uint16_t* out, const std::uint16_t* l1, const std::uint16_t* l2,
                           const std::uint16_t* l3, const std::uint16_t* l4,
                           const std::uint16_t* l5) override;
  void filterGray(std::uint16_t* out, const std::uint16_t* centre);
  void filterColor(std::uint16_t* out, const std::uint16_t* centre);

  // Tap distance and strength by x resolution and mode (1 or 2).
  struct Taps {
    std::int32_t distance;
    double strength;
  };
  static Taps TapsFor(std::int32_t resolution, std::int32_t mode);

  std::unique_ptr<double[]> fSmoothed;
  std::unique_ptr<std::uint16_t[]> fRoots;
  std::unique_ptr<std::int32_t[]> fRounded;      // the filtered roots, rounded
  std::unique_ptr<std::uint16_t[]> fSquare;      // j^2 / 65536
  std::unique_ptr<std::uint16_t[]> fSquareRoot;  // sqrt(j x 65536)
  std::int32_t fLineCounter = 0;
  std::int32_t fModeXPA = 0;
  std::int32_t fModeReflective = 0;
  std::int32_t fDistance = 1;
  double fStrength = 0;
  std::int32_t fRowCount = 0;
  const _DESTREAK_COEFFS* fRows = nullptr;
  std::uint8_t fFilterOn = 0;
  std::int32_t fFilterChannel = 0;
  std::uint8_t fSecondOn = 0;
  std::int32_t fSecondChannel = 0;
  std::int32_t fNeighbourhoodLimit = 0;
  std::int32_t fPixelLimit = 0;

 private:
  // Filters one channel of `n`-sample pixels; `gate`, when given, says at
  // which pixels the filter may change the sample.
  void FilterChannel(std::uint16_t* out, const std::uint16_t* centre, int n, int channel,
                     bool gated);
  void ReadBoard();
};
