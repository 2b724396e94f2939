/*
 * Holds the scan geometry, answers for it on the board and copies it into the scanner's geometry
 * control. Requested and published sizes are kept apart: putWidthHeight sets both, postInit
 * replaces the published ones with the real output size, and delegateToHW sends the requested
 * ones. The setters post a message for sizes and resolution, but not for the selection or the
 * offset.
 */
#include "scanner/pipeline/stages/Tgeom.h"

#include "scanner/pipeline/ScanControls.h"

namespace {

const COLLAB_MSG kPublished[] = {kIMgeomWidth, kIMgeomHeight, kIMgeomResolution, kIMisPreview,
                                 kIMgeomRect};

bool OneBit(IMAGE_TYPE type) { return type == kTypeLineArt || type == kTypeThresholded; }

}  // namespace

Tgeom::Tgeom(cCollabMap* board) : TransformSW(board) {
  // In 300-dpi units this is 8.5 by 11 inches.
  fSelection.bottom = 3300;
  fSelection.right = 2550;
  for (COLLAB_MSG id : kPublished) CoPublish(id);
  CoSubscribe(kIMresetPageInfo);
}

Tgeom::~Tgeom() {
  for (COLLAB_MSG id : kPublished) CoUnPublish(id);
  CoCancelSubscription(kIMresetPageInfo);
}

COLLAB_VALUE Tgeom::CoPublisherGetValue(COLLAB_MSG id) {
  switch (id) {
    case kIMgeomWidth:
      return fPublishedWidth;
    case kIMgeomHeight:
      return fPublishedHeight;
    case kIMgeomResolution:
      return fResolution;
    case kIMisPreview:
      return fPreview;
    case kIMgeomRect:
      return CollabAddress(&fSelection);
    default:
      return 0;
  }
}

void Tgeom::CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) {
  switch (id) {
    // The other side is filled in from its published value, so putting one size also resets the
    // other's request to what was last published and posts both messages.
    case kIMgeomWidth:
      putWidthHeight(CollabInt(value), fPublishedHeight);
      break;
    case kIMgeomHeight:
      putWidthHeight(fPublishedWidth, CollabInt(value));
      break;
    case kIMgeomResolution:
      if (CollabInt(value) >= 1) putResolution(CollabInt(value));
      break;
    case kIMisPreview:
      fPreview = static_cast<std::uint8_t>(value);
      break;
    case kIMgeomRect:
      if (const TrectBase* rect = CollabRecord<TrectBase>(value)) putSelectionRect(*rect);
      break;
    default:
      break;
  }
}

void Tgeom::CoReceiveMessage(COLLAB_MSG id) {
  if (id == kIMresetPageInfo) fOffsetX = fOffsetY = 0;
}

// Each positive size is stored and announced even if the other is refused: 100 by 0 keeps the
// width and still returns an error.
std::int16_t Tgeom::putWidthHeight(std::int32_t width, std::int32_t height) {
  if (width > 0) {
    fRequestedWidth = fPublishedWidth = width;
    CoPostMessage(kIMgeomWidth);
  }
  if (height > 0) {
    fRequestedHeight = fPublishedHeight = height;
    CoPostMessage(kIMgeomHeight);
  }
  if (height <= 0) return kivra_error::kProgrammer;
  return width > 0 ? 0 : 22;
}

std::int16_t Tgeom::putResolution(std::int32_t dpi) {
  if (dpi <= 0) return kivra_error::kProgrammer;
  fResolution = dpi;
  CoPostMessage(kIMgeomResolution);
  return 0;
}

std::int16_t Tgeom::putSelectionRect(const TrectBase& rect) {
  if (!(rect.left < rect.right && rect.top < rect.bottom)) return kivra_error::kProgrammer;
  fSelection = rect;
  return 0;
}

void Tgeom::putOffsetXY(const Tpoint& point) {
  fOffsetX = point.x;
  fOffsetY = point.y;
}

void Tgeom::getOffsetXY(Tpoint& point) const { point = Tpoint(fOffsetX, fOffsetY); }

std::int16_t Tgeom::postInit() {
  fOutputMap.fPreview = fPreview;
  if (fPreview != 0) {
    // Folds the scale into the resolution, so 300 dpi at 50 percent becomes 150 dpi at 100. The
    // scale may be reset only after both products are taken.
    fOutputMap.fXResolution = fOutputMap.fXResolution * fOutputMap.fXScale / 100;
    fOutputMap.fYResolution = fOutputMap.fYResolution * fOutputMap.fYScale / 100;
    fOutputMap.fXScale = fOutputMap.fYScale = 100;
  } else if (!OneBit(fOutputMap.fType)) {
    fOutputMap.fXResolution = fOutputMap.fYResolution = fResolution;
    // Adding 0.5 rounds to the nearest whole percent, 66.6 to 67. One-bit types skip this branch
    // and keep the map's own resolution and scale.
    const auto percent = static_cast<std::int32_t>(CoGetDouble(kIMpercentScale) + 0.5);
    fOutputMap.fXScale = fOutputMap.fYScale = percent;
  }
  fPublishedWidth = fOutputMap.fWidth;
  fPublishedHeight = fOutputMap.fHeight;
  fOutputMap.fScale = fScale;
  return 0;
}

std::int16_t Tgeom::delegateToHW(TscanControl* control) {
  auto* geom = dynamic_cast<TgeomControl*>(control);
  // While the flag is set, other kinds of control are answered as taken; filling a geometry
  // control clears it, and they are passed on from then on.
  if (geom == nullptr) return fPending != 0 ? kControlTaken : kControlPassedOn;
  fPending = 0;
  geom->resX = geom->resY = fResolution;
  geom->originX = fSelection.left + fOffsetX;
  geom->originY = fSelection.top + fOffsetY;
  geom->extentX = fSelection.Width();
  geom->extentY = fSelection.Height();
  // Turns the extent from 300-dpi units into lines: 3000 at 150 dpi gives 1500. The result stays
  // in the member and so also serves later controls.
  if (CollabInt(CoGetValue(kIMuseADFDuplex)) != 0 && geom->extentY < fRequestedHeight) {
    fRequestedHeight = static_cast<std::int32_t>(std::int64_t(geom->extentY) * fResolution / 300);
  }
  geom->height = fRequestedHeight;
  geom->width = fRequestedWidth;
  return fPreview != 0 ? kNegotiationEnds : kControlPassedOn;
}
