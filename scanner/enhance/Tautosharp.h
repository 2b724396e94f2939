#pragma once
// Automatic sharpening of the final image: a noise-aware unsharp mask
// whose two kernels (a large and a small one, each of line segments and
// diagonal squares around the centre) and whose strength follow the
// user's level (20494) and the sharpness the measurement stage found over
// the whole image. Box means come from running summed-area rows (doubles,
// four look-ups a box); differences below 1.5 (0.75 across an edge) times
// the local noise are ignored; soft knees and the small kernel's extremes
// limit the overshoot. Publishes the sharpening ids (20494, 20496, 20497)
// and 20225; made after the map sharpening stage, it answers them for the
// board. Without a finished measurement, lines pass through.

#include "scanner/enhance/NoiseEst.h"
#include "scanner/enhance/SharpControls.h"
#include "scanner/pipeline/Tbuffer.h"
#include "scanner/pipeline/Transform.h"
#include "scanner/tone/RegionTable.h"

#include <cstdint>
#include <memory>

class TsharpMeasure;

class Tautosharp : public TransformSW, public SharpControls {
 public:
  // The four kernel sizes of a level and sharpness class: large squares,
  // large lines, small squares, small lines (halved when used).
  struct Kernels {
    std::int32_t k0, k1, k2, k3;
  };
  static const Kernels _kernels[5][5];
  static constexpr std::int32_t kRange = 19200;
  static constexpr std::int32_t kDefaultNoise = 2048;

  Tautosharp(cCollabMap* board, TsharpMeasure* measurement);
  ~Tautosharp() override;

  COLLAB_VALUE CoPublisherGetValue(COLLAB_MSG id) override;
  void CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) override;
  void CoReceiveMessage(COLLAB_MSG id) override;
  std::int16_t getImage(std::int32_t* count, Tbuffer* out) override;
  std::int16_t term() override;
  std::int16_t postInit() override;

  std::int16_t Configure();
  bool skipTransform();
  bool MeasurementComplete() const;
  std::int16_t getImageLine(std::int32_t y, std::uint16_t* out);
  void IntegrateLine(double* row, const double* previous, const std::uint16_t* line) const;
  void Kernel_integral_dual(const std::uint16_t* centre, const double* const* rows,
                            const std::uint16_t* noise, std::uint16_t* out);
  void RobustConvolutionInit(int scale);
  void RobustConvolutionInitPixel(std::uint16_t noise);

  // The sharpness class of a measured sharpness (0 sharp ... 4 soft).
  static int SharpnessClass(float s);
  // The differences of one kernel at a pixel (box means less the centre):
  // up, down, left, right, then up-right, down-left, up-left, down-right
  // (`squares` false: none of those).
  struct Differences {
    std::int32_t d[8];
    bool squares;
  };
  // The sum of the pair contributions (doubled without squares).
  static std::int32_t Pairs(const Differences& k, std::int32_t gF, std::int32_t gH, std::int32_t t1,
                            std::int32_t t2);
  // The soft knee at m: never above 19200 - m, half the excess above m.
  static std::int32_t Knee(std::int32_t v, std::int32_t m);
  // The limit by the small kernel's largest and smallest difference.
  static std::int32_t Extremes(std::int32_t v, std::int32_t hi, std::int32_t lo);
  // One pixel's correction from its two kernels' differences.
  std::int32_t Correction(const Differences& large, const Differences& small) const;

  void DeletePageInfo();

  Tbuffer fRing;
  std::int16_t fError = 0;
  std::uint8_t fAvailable = 1;
  std::uint8_t fConfigured = 0;
  NoiseEst fNoise;
  TsharpMeasure* fMeasurement;
  float fSharpness = 0;
  float fThresholdScale = 1.5f;
  float fStrength = 0;
  std::int32_t fKnee = 8192;
  std::int32_t fT1 = 0;
  std::int32_t fT2 = 0;
  std::int32_t fT1Multiplier = 384;
  std::int32_t fT2Multiplier = 192;
  std::int32_t fLargeGains[2] = {};  // same sign, opposite signs
  std::int32_t fSmallGains[2] = {};
  std::int32_t fMode = 0;
  std::int32_t fWindow = 5;
  std::unique_ptr<const std::uint16_t*[]> fLines;
  std::unique_ptr<std::unique_ptr<double[]>[]> fRowStore;
  std::unique_ptr<double*[]> fRows;  // n + 1, oldest first
  Kernels fKernels = {3, 5, 0, 3};
  std::int32_t fLineCounter = 0;

 private:
  // The lines the window reads by image row, mirrored at the edges.
  std::int32_t Mirrored(std::int32_t row) const;
  const std::uint16_t* RingLine(std::int32_t row) const;
  std::int16_t Fetch(std::uint16_t* line);
  void Release();
};
