/*
 * Keeps the two rectangles that steer the photo analysis in step with the board and the image
 * size. Messages only set flags; postInit calls updateAnalysisRect, because by then init has
 * filled fInputMap with the upstream's size. A preview request posted later changes the rectangles
 * only at the next update.
 */
#include "scanner/pipeline/Tphoto.h"

#include "scanner/pipeline/AnalysisRegion.h"

namespace {

// Rounds halves up for lengths of zero or more: 100 at 0.125 is 12.5 and gives 13.
std::int32_t Fraction(std::int32_t length, double fraction) {
  return static_cast<std::int32_t>(double(length) * fraction + 0.5);
}

}  // namespace

Tphoto::Tphoto(cCollabMap* board) : Tlut(board) {
  CoSubscribe(kIMpreviewRequested);
  CoSubscribe(kIMskipAnalysis);
}

Tphoto::~Tphoto() {
  CoCancelSubscription(kIMskipAnalysis);
  CoCancelSubscription(kIMpreviewRequested);
}

void Tphoto::CoReceiveMessage(COLLAB_MSG id) {
  if (id == kIMskipAnalysis) {
    fNoAnalysis = CollabInt(CoGetValue(kIMskipAnalysis)) != 0 ? 1 : 0;
  } else if (id == kIMpreviewRequested) {
    fPreviewRequested = 1;
  }
}

std::int16_t Tphoto::postInit() {
  updateAnalysisRect();
  return 0;
}

std::int16_t Tphoto::postTerm() { return 0; }

void Tphoto::updateAnalysisRect() {
  const std::int32_t width = fInputMap.fWidth;
  const std::int32_t height = fInputMap.fHeight;
  if (width == 0 || height == 0) return;
  TrectBase region;
  CoGetValue(kIMwindowTrackingRect, &region);
  if (region.Height() <= 0 || region.Width() <= 0) {
    // Without a usable region on the board the whole image counts, given as top, left, bottom,
    // right.
    region = {0, 0, height, width};
  } else if (fPreviewRequested == 0) {
    orv::pipeline::DisplayToScan(*this, region, width, height, false);
  }
  fAnalysisRect = region;
  if (CollabInt(CoGetValue(kIMphotoNegativeEnabled)) != 0) {
    fAnalysisRect.InsetRect(Fraction(fAnalysisRect.Width(), 0.125),
                            Fraction(fAnalysisRect.Height(), 0.125));
    // The central two thirds, in 32 bits: the board's rectangle scaling
    // keeps 16-bit sides, which a film over 65534 pixels would wrap.
    const TrectBase outer = fAnalysisRect;
    // For a region 1000 wide, the inset of 125 a side leaves outer 750 wide; inner becomes 500
    // wide and moves by 125, so it is centred.
    fInnerRect = outer;
    fInnerRect.right = outer.left + Fraction(outer.Width(), 0.667);
    fInnerRect.bottom = outer.top + Fraction(outer.Height(), 0.667);
    fInnerRect.OffsetRect(outer.Width() / 6, outer.Height() / 6);
  } else {
    fInnerRect = fAnalysisRect;
    fInnerRect.InsetRect(Fraction(fInnerRect.Width(), 0.125), Fraction(fInnerRect.Height(), 0.125));
  }
}
