/*
 * Turns frame offsets into mosaic positions and passes each frame on to one of two stitchers.
 * StartPatch sets the first box; after that each PasteNext adds its offset to the last frame's
 * place, lets PrepWarpTrans derive the geometry and has WarpStitchTrans paste with it. The members
 * newPatch_, overlap_, edges_ and the rounded origin carry the results between these steps, so
 * PrepWarpTrans has to run before each WarpStitchTrans.
 */
#include "stitch/engine/WarpStitchTrans2.h"

#include "stitch/engine/EngineTypes.h"
#include "stitch/engine/WarpStitchDirect2.h"
#include "stitch/engine/WarpStitchRandom.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace orv::stitch {
namespace {

// 1 inside, 2 beyond, 10 flush: the code of an edge at `pos` against the
// patch edge `patch`, "beyond" being the larger side when `far` is set.
int EdgeCode(int pos, int patch, bool far) {
  if (pos == patch) return 10;
  // For a left edge (far false) at -3 against a patch edge at 0, the comparison is false == false,
  // giving 2; at 3 it gives 1.
  return (pos > patch) == far ? 2 : 1;
}

}  // namespace

CWarpStitchTrans2::CWarpStitchTrans2(int initKey, int samplesPerPixel, int blendMode, int mode,
                                     int bitsPerSample, iImageBuffer* buffers)
    : initKey_(initKey),
      samples_(samplesPerPixel),
      blendMode_(blendMode),
      mode_(mode),
      bits_(bitsPerSample),
      maximum_(SampleMaximum(bitsPerSample)),
      buffers_(buffers) {
  std::memcpy(first_, kIdentityTransform, sizeof first_);
  std::memcpy(last_, kIdentityTransform, sizeof last_);
}

// Widths of 100 and 100 with dx = -30 give 99 + 30 + 1 = 130 columns, and the first frame moves
// right by 30. The shift is added to first_, so repeated calls accumulate.
void CWarpStitchTrans2::EstSizeTrans(int w1, int h1, int w2, int h2, int dx, int dy) {
  mosaicW_ = std::max(dx + w2 - 1, w1 - 1) - std::min(dx, 0) + 1;
  mosaicH_ = std::max(dy + h2 - 1, h1 - 1) - std::min(dy, 0) + 1;
  if (dx < 0) first_[0] += -dx;
  if (dy < 0) first_[3] += -dy;
}

int CWarpStitchTrans2::PrepWarpTrans(int w, int h, double x, double y) {
  x0_ = RoundEngine(x);
  y0_ = RoundEngine(y);
  const int* p = newPatch_;
  // Both ends are inclusive, so frames that do not meet give a left greater than the right.
  overlap_[kBoxLeft] = std::max(x0_, p[kBoxLeft]);
  overlap_[kBoxRight] = std::min(p[kBoxRight], x0_ + w - 1);
  overlap_[kBoxTop] = std::max(y0_, p[kBoxTop]);
  overlap_[kBoxBottom] = std::min(y0_ + h - 1, p[kBoxBottom]);
  if (mode_ == 0) {
    // The left and top edges are inside when they lie beyond the patch's.
    edges_[0] = EdgeCode(x0_, p[kBoxLeft], false);
    edges_[1] = EdgeCode(x0_ + w - 1, p[kBoxRight], true);
    edges_[2] = EdgeCode(y0_, p[kBoxTop], false);
    edges_[3] = EdgeCode(y0_ + h - 1, p[kBoxBottom], true);
  }
  // Back to identity, so that the addition in WarpStitchTrans leaves this frame's absolute
  // position and not a running sum.
  std::memcpy(last_, kIdentityTransform, sizeof last_);
  return kStitchOK;
}

CWarpStitchTrans2::~CWarpStitchTrans2() = default;

void UpdateCoveredArea(int* area, int direction, int mw, int mh, double x, double y, int w, int h,
                       const int* blend) {
  int left = area[0], top = area[1];
  // Converted to inclusive edges for the update and back to sizes at the end. An area of {0, 0,
  // 100, 80} with a 100-wide frame at x = 40 to the right and a blend bound from row 5 to 74
  // becomes {0, 5, 140, 70} if the mosaic is wide enough. An unknown direction leaves it
  // unchanged.
  int right = left + area[2] - 1, bottom = top + area[3] - 1;
  switch (direction) {
    case kDirectionRight:
    case kDirectionLeft:
      if (direction == kDirectionRight)
        right = std::min(mw - 1, RoundEngine(x + w - 1));
      else
        left = std::max(RoundEngine(x), 0);
      top = std::max(top, blend[kBoxTop]);
      bottom = std::min(bottom, blend[kBoxBottom]);
      break;
    case kDirectionBelow:
    case kDirectionAbove:
      if (direction == kDirectionBelow)
        bottom = std::min(mh - 1, RoundEngine(y + h - 1));
      else
        top = std::max(RoundEngine(y), 0);
      left = std::max(left, blend[kBoxLeft]);
      right = std::min(right, blend[kBoxRight]);
      break;
    default:
      return;
  }
  area[0] = left;
  area[1] = top;
  area[2] = right - left + 1;
  area[3] = bottom - top + 1;
}

int CWarpStitchTrans2::WarpStitchTrans(const void* img, unsigned char* imgMask, int w, int h,
                                       void* mosaic, unsigned char* mosaicMask, int mw, int mh) {
  if (mode_ == 0) {
    if (!random_) {
      random_.reset(new (std::nothrow) CWarpStitchRandom(initKey_, samples_, bits_, buffers_));
      if (!random_) return kStitchNoMemory;
    }
    const int r = random_->WarpStitchRandom(img, imgMask, w, h, mosaic, mosaicMask, mw, mh, x0_,
                                            y0_, newPatch_, overlap_, edges_);
    // The transform moves whatever the stitcher answered; only a failed creation returns before
    // this.
    last_[0] += x0_;
    last_[3] += y0_;
    return r;
  }
  if (!direct_) {
    direct_.reset(new (std::nothrow)
                      CWarpStitchDirect2(initKey_, samples_, blendMode_, mode_, bits_, buffers_));
    if (!direct_) return kStitchNoMemory;
    // Cancel may run on another thread and must not touch the unique_ptr while it is being set, so
    // it reads this atomic pointer. The release store comes after construction, so whoever loads
    // the pointer sees a complete object.
    directSeen_.store(direct_.get(), std::memory_order_release);
    if (cancelled_.load(std::memory_order_acquire)) direct_->Cancel();
  }
  const int r = direct_->WarpStitchDirect(img, w, h, mosaic, mosaicMask, mw, mh, x0_, y0_,
                                          newPatch_, overlap_);
  last_[0] += x0_;
  last_[3] += y0_;
  return r;
}

void CWarpStitchTrans2::StartPatch(const int* box, int* area) {
  std::memcpy(newPatch_, box, sizeof newPatch_);
  area[0] = box[kBoxLeft];
  area[1] = box[kBoxTop];
  area[2] = box[kBoxRight] - box[kBoxLeft] + 1;
  area[3] = box[kBoxBottom] - box[kBoxTop] + 1;
}

int CWarpStitchTrans2::PasteNext(const void* img, int w, int h, void* mosaic,
                                 unsigned char* mosaicMask, int mw, int mh, int dx, int dy,
                                 double& x, double& y) {
  // Read before PrepWarpTrans, which resets last_: with the last frame at 40 and dx = 35 the new
  // one lands at 75.
  x = dx + last_[0];
  y = dy + last_[3];
  PrepWarpTrans(w, h, x, y);
  return WarpStitchTrans(img, nullptr, w, h, mosaic, mosaicMask, mw, mh);
}

int* CWarpStitchTrans2::getBlendBound() { return direct_ ? direct_->getBlendBound() : nullptr; }

void CWarpStitchTrans2::Cancel() {
  cancelled_.store(true, std::memory_order_release);
  if (CWarpStitchDirect2* d = directSeen_.load(std::memory_order_acquire)) d->Cancel();
}

}  // namespace orv::stitch
