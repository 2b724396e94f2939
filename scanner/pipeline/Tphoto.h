#pragma once
// The photo tone stage with automatic exposure and colour: a LUT stage
// whose curves an analysis object builds. While the preview passes, the
// stage feeds the pixels of its inner rectangle to the analysis; at the end
// of a complete pass it analyses and posts the new values. The tone and
// colour subsystem makes the four kinds (reflective, slide, negative and
// the second negative method, `createTransform`); the image model takes
// its photo stage from the stage registry ("Tphoto") and asks a stage it
// holds which kind it is, to keep it or make the kind a new pipe needs.
//
// Board values read: 20572 the analysis region on the preview (display
// coordinates), 20085 the scan selection, 20568 the drawn preview, 20095
// the analysis resolution, 20280 negative film, 20150 no analysis (taken
// when posted), 20580 a preview was requested.

#include "scanner/pipeline/Geometry.h"
#include "scanner/pipeline/Tlut.h"

#include <cstdint>

class Tphoto : public Tlut {
 public:
  // The kinds, as the media's photo transform types give them; any other
  // value makes a reflective stage.
  enum : std::int32_t { kReflective = 0, kSlide = 1, kNegative = 2, kNegativeSecondMethod = 3 };

  explicit Tphoto(cCollabMap* board);
  ~Tphoto() override;

  // This stage's kind.
  virtual std::int32_t getType() = 0;

  // The stage of that kind on the board, or none when it cannot be
  // allocated; the caller owns it. Defined with the stages themselves.
  static Tphoto* createTransform(std::int32_t type, cCollabMap* board);

  void CoReceiveMessage(COLLAB_MSG id) override;
  // The analysis rectangles; 0.
  std::int16_t postInit() override;
  std::int16_t postTerm() override;

  // Both rectangles from the board and the stage's image size; nothing
  // changes while the image is empty.
  void updateAnalysisRect();

  TrectBase fAnalysisRect;
  TrectBase fInnerRect;
  std::uint8_t fPreviewRequested = 0;
  std::uint8_t fNoAnalysis = 0;
};
