#pragma once
// The scan geometry: the selection on the bed, the resolution and the
// requested output size, published on the board and handed to the scanner
// through its geometry control. A software stage that passes lines through.

#include "scanner/pipeline/Geometry.h"
#include "scanner/pipeline/Transform.h"

#include <cstdint>

class Tgeom : public TransformSW {
 public:
  explicit Tgeom(cCollabMap* board);
  ~Tgeom() override;

  COLLAB_VALUE CoPublisherGetValue(COLLAB_MSG id) override;
  void CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) override;
  void CoReceiveMessage(COLLAB_MSG id) override;

  std::int16_t postInit() override;
  // Fills a geometry control with the selection and the sizes; 3 in
  // preview passes, 2 otherwise. Other controls: 1 while the pending flag
  // is set, else 2.
  std::int16_t delegateToHW(TscanControl* control) override;

  // 22 unless the height is positive; 0 when the width was positive too.
  virtual std::int16_t putWidthHeight(std::int32_t width, std::int32_t height);
  virtual std::int16_t putResolution(std::int32_t dpi);
  virtual std::int16_t putSelectionRect(const TrectBase& rect);
  virtual const TrectBase* getSelectionRect() const { return &fSelection; }
  virtual void putOffsetXY(const Tpoint& point);
  virtual void getOffsetXY(Tpoint& point) const;
  virtual void putType(std::int32_t uiType) { fUIType = uiType; }
  virtual std::int32_t getWidth() const { return fPublishedWidth; }
  virtual std::int32_t getHeight() const { return fPublishedHeight; }

  std::int32_t fUIType = 3;
  TrectBase fSelection;  // 300-dpi bed units
  std::int32_t fOffsetX = 0;
  std::int32_t fOffsetY = 0;
  std::int32_t fUnused[2] = {};
  std::int32_t fResolution = 72;
  std::int32_t fRequestedWidth = 2550;
  std::int32_t fPublishedWidth = 2550;
  std::int32_t fRequestedHeight = 3300;
  std::int32_t fPublishedHeight = 3300;
  std::uint8_t fPreview = 1;
  double fScale = 1.0;
};
