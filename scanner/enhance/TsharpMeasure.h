#pragma once
// The sharpness of the final image on its way to the spool: lines pass
// unchanged while two `sharpMeasure`s (sample spacing 1 and 8) gather
// their statistics; after the last line `fResult` holds the mean squared
// detail-to-contrast ratio of the fine measure, else of the coarse one,
// else 1e-8 (0.1 until a measurement is complete). The automatic
// sharpening stage reads it from the object. Skipped without an automatic
// sharpening stage on the board (20225), in copy scans, feeder scans, for
// image type 4, levels 0 and images it cannot measure.

#include "scanner/enhance/sharpMeasure.h"
#include "scanner/pipeline/Transform.h"

#include <cstdint>

class TsharpMeasure : public TransformSW {
 public:
  static constexpr float kUnmeasured = 0.1f;
  static constexpr float kLeast = 1e-8f;

  explicit TsharpMeasure(cCollabMap* board);

  std::int16_t postInit() override;
  std::int16_t getImage(std::int32_t* count, Tbuffer* out) override;
  std::int16_t term() override;
  bool skipTransform();

  // Whether the map's image is one the measurement takes.
  static bool Measurable(const TransformMap& map);
  // The result from the statistics of one measure: 0 when they are thin.
  static float ResultOf(const sharpMeasure& m);

  float fResult = kUnmeasured;
  bool fComplete = false;  // the last line has passed this pass
  std::int16_t fError = 0;
  sharpMeasure fFine{1};
  sharpMeasure fCoarse{8};
  std::int32_t fLineCounter = 0;
};
