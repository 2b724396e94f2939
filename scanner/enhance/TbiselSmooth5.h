#pragma once
// Noise reduction: every pixel with its eight neighbours, a neighbour pair
// counting only as far as its second difference is small beside the local
// noise level (NoiseEst), so that edges stay and noise is averaged away.
// Mode 1 smooths in luminance and chrominance (each window line converted
// once, into the stage's own lines), mode 0 the samples as delivered. On
// with 20207; smooths 16-bit lines of images that are not line art; lines
// of the 8-bit formats are copied through.

#include "scanner/enhance/NoiseEst.h"
#include "scanner/pipeline/Tbuf.h"

#include <cstdint>
#include <memory>

class TbiselSmooth5 : public Tbuf5 {
 public:
  TbiselSmooth5(cCollabMap* board, std::uint8_t mode);
  ~TbiselSmooth5() override;

  COLLAB_VALUE CoPublisherGetValue(COLLAB_MSG id) override;
  void CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) override;
  std::int16_t postInit() override;
  std::int16_t postTerm() override;
  std::int16_t processLine(std::uint16_t* out, const std::uint16_t* l1, const std::uint16_t* l2,
                           const std::uint16_t* l3, const std::uint16_t* l4,
                           const std::uint16_t* l5) override;

  // The noise level used where the estimator has no line.
  static constexpr std::int32_t kDefaultNoise = 1536;

  std::uint8_t fEnabled = 0;
  std::uint8_t fMode = 1;
  double fLumaMultiplier = 1.0;
  double fChromaMultiplier = 4.0;
  NoiseEst fNoise;
  std::uint8_t fFirstLine = 0;

 private:
  // The window's lines in luminance and chrominance, top first.
  std::unique_ptr<std::uint16_t[]> fYcc[5];
  std::unique_ptr<std::int32_t[]> fThresholds;  // per sample of a line
  bool fConverts = false;
  std::int32_t fSamples = 0;  // samples per line

  void Convert(const std::uint16_t* line, int slot);
};
