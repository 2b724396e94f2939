/*
 * Joins a new image to a mosaic along one known direction: the overlap is blended into a separate
 * buffer, that buffer is written back, then the rest of the new image is copied and blanks are
 * painted. The blend mask steers the composition, with 2 for the new image, 1 for the mosaic and 0
 * for no content, and later supplies the mosaic's mask. Boxes hold inclusive mosaic coordinates.
 * The accumulated bound and a possibly lowered blend mode carry over from one image to the next,
 * so the images of a row must be passed in order.
 */
#include "stitch/engine/WarpStitchDirect2tpl.h"

#include "stitch/engine/Blend.h"
#include "stitch/engine/EngineTypes.h"
#include "stitch/engine/Primitives.h"
#include "stitch/engine/SetStitchLine2.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace orv::stitch {
namespace {

// Both ends belong to the box, hence the + 1: left 30 and right 59 give 59 - 30 + 1 = 30 columns.
inline int Width(const int* b) { return b[kBoxRight] - b[kBoxLeft] + 1; }
inline int Height(const int* b) { return b[kBoxBottom] - b[kBoxTop] + 1; }

}  // namespace

template <typename T>
CWarpStitchDirect2tpl<T>::CWarpStitchDirect2tpl(int initKey, int channels, int blendMode,
                                                int direction, int bitsPerSample,
                                                iImageBuffer* buffers)
    : initKey_(initKey),
      channels_(channels),
      blendMode_(blendMode),
      direction_(direction),
      bits_(bitsPerSample),
      buffers_(buffers),
      blank_(static_cast<const T*>(buffers->get_initvalue(initKey, bitsPerSample))) {}

// Defaulted here because unique_ptr must see CSetStitchLine2 complete to delete it, and the header
// just forward-declares it.
template <typename T>
CWarpStitchDirect2tpl<T>::~CWarpStitchDirect2tpl() = default;

// Without a mask the whole mosaic counts as content. With one, its byte is passed through, so a
// hole stays 0 in the blend mask instead of turning into content.
template <typename T>
unsigned char CWarpStitchDirect2tpl<T>::MosaicSide(const unsigned char* mosaicMask, int mw, int x,
                                                   int y) const {
  return mosaicMask == nullptr ? 1 : mosaicMask[static_cast<long>(y) * mw + x];
}

template <typename T>
void CWarpStitchDirect2tpl<T>::splitblendmask(const unsigned char* mosaicMask, int mw, int /*mh*/,
                                              unsigned char* blendMask) const {
  const int* b = blendBound_;
  const int W = Width(b), H = Height(b);
  // With an odd size the middle pixel goes to the right or lower half. A width of 7 gives half =
  // 3, so for a new image on the right columns 0 to 2 belong to the mosaic and 3 to 6 to the new
  // image.
  const int half = W / 2, hh = H / 2;
  if (direction_ < kDirectionRight || direction_ > kDirectionAbove) return;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      bool newSide = false;
      switch (direction_) {
        case kDirectionRight:
          newSide = x >= half;
          break;
        case kDirectionLeft:
          newSide = x < half;
          break;
        case kDirectionBelow:
          newSide = y >= hh;
          break;
        default:
          newSide = y < hh;
          break;
      }
      blendMask[static_cast<long>(y) * W + x] =
          newSide ? 2 : MosaicSide(mosaicMask, mw, b[kBoxLeft] + x, b[kBoxTop] + y);
    }
}

// The seam mask covers just the stitch box, while the blend region can reach further along the
// motion. The box part is copied in, and the pixels before and after it go to one side each. A
// region from 30 to 59 around a box from 40 to 49 gives bx0 = 10 and bx1 = 19; with the new image
// on the right, columns 0 to 9 take the mosaic's side, 10 to 19 the seam and 20 to 29 the value 2.
template <typename T>
void CWarpStitchDirect2tpl<T>::extendblendmask(const unsigned char* mosaicMask, int mw, int /*mh*/,
                                               const unsigned char* seam,
                                               unsigned char* blendMask) const {
  const int* b = blendBound_;
  const int W = Width(b), H = Height(b);
  const int bx0 = stitchBox_[kBoxLeft] - b[kBoxLeft], bx1 = stitchBox_[kBoxRight] - b[kBoxLeft];
  const int by0 = stitchBox_[kBoxTop] - b[kBoxTop], by1 = stitchBox_[kBoxBottom] - b[kBoxTop];
  const int boxW = bx1 - bx0 + 1;
  for (int y = by0; y <= by1; ++y)
    std::memcpy(blendMask + static_cast<long>(y) * W + bx0,
                seam + static_cast<long>(y - by0) * boxW, static_cast<std::size_t>(boxW));
  const bool rows = direction_ == kDirectionBelow || direction_ == kDirectionAbove;
  // Before the box the mosaic's side for 1 and 3, the new image's for 2
  // and 4; after it the other.
  const bool beforeIsMosaic = direction_ == kDirectionRight || direction_ == kDirectionBelow;
  if (direction_ < kDirectionRight || direction_ > kDirectionAbove) return;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const int along = rows ? y : x;
      const int lo = rows ? by0 : bx0, hi = rows ? by1 : bx1;
      // Testing the motion axis alone is enough, because WarpStitchDirect widens the region on
      // that axis and leaves the other equal to the stitch box.
      if (along >= lo && along <= hi) continue;
      const bool mosaicSide = along < lo ? beforeIsMosaic : !beforeIsMosaic;
      blendMask[static_cast<long>(y) * W + x] =
          mosaicSide ? MosaicSide(mosaicMask, mw, b[kBoxLeft] + x, b[kBoxTop] + y) : 2;
    }
}

// P is the content bound before this image, N the new image's bound and B the blend region. For a
// new image on the right, a content top of 10 and a new top of 6 blank rows 6 to 9, from the new
// image's left edge to the blend region's right edge; the pixels copied beyond that edge stay.
template <typename T>
void CWarpStitchDirect2tpl<T>::FixEdges(T* mosaic, int mw, int /*mh*/, int channels, const T* blank,
                                        const int* P, const int* N, const int* B) const {
  auto fill = [&](int y0, int y1, int x0, int x1) {
    FillBlankBlock(mosaic, mw, channels, y0, y1, x0, x1, blank);
  };
  switch (direction_) {
    case kDirectionRight:
      if (N[kBoxTop] < P[kBoxTop]) fill(N[kBoxTop], P[kBoxTop] - 1, N[kBoxLeft], B[kBoxRight]);
      if (N[kBoxBottom] > P[kBoxBottom])
        fill(P[kBoxBottom] + 1, N[kBoxBottom], N[kBoxLeft], B[kBoxRight]);
      break;
    case kDirectionLeft:
      if (N[kBoxTop] < P[kBoxTop]) fill(N[kBoxTop], P[kBoxTop] - 1, B[kBoxLeft], N[kBoxRight]);
      if (N[kBoxBottom] > P[kBoxBottom])
        fill(P[kBoxBottom] + 1, N[kBoxBottom], B[kBoxLeft], N[kBoxRight]);
      break;
    case kDirectionBelow:
      // For vertical motion the comparison moves to the columns, and the strip runs over the rows
      // from the new image's edge inside the content to the far edge of the blend region.
      if (N[kBoxLeft] < P[kBoxLeft]) fill(N[kBoxTop], B[kBoxBottom], N[kBoxLeft], P[kBoxLeft] - 1);
      if (N[kBoxRight] > P[kBoxRight])
        fill(N[kBoxTop], B[kBoxBottom], P[kBoxRight] + 1, N[kBoxRight]);
      break;
    case kDirectionAbove:
      if (N[kBoxLeft] < P[kBoxLeft]) fill(B[kBoxTop], N[kBoxBottom], N[kBoxLeft], P[kBoxLeft] - 1);
      if (N[kBoxRight] > P[kBoxRight])
        fill(B[kBoxTop], N[kBoxBottom], P[kBoxRight] + 1, N[kBoxRight]);
      break;
    default:
      break;
  }
}

// Picks mask and composition by mode and leaves the result in blended_. On an error
// WarpStitchDirect frees both blended_ and the blend mask, so the exits here release just their
// own temporaries.
template <typename T>
int CWarpStitchDirect2tpl<T>::StitchBoxDirect(T* mosaic, const unsigned char* mosaicMask, int mw,
                                              int mh, const T* img, int w, int h,
                                              unsigned char* blendMask, int ox, int oy) {
  CBlend blender(initKey_, bits_, buffers_, blendMode_);
  const int* b = blendBound_;
  const int bw = Width(b), bh = Height(b);
  const int boxW = Width(stitchBox_), boxH = Height(stitchBox_);
  const std::size_t blendedBytes = static_cast<std::size_t>(bw) * static_cast<std::size_t>(bh) *
                                   static_cast<std::size_t>(channels_) * sizeof(T);
  if (blendMode_ > 4) {
    // The seam needs its own buffer because its rows are boxW wide, whereas the blend mask's rows
    // are bw wide.
    auto* seam = static_cast<unsigned char*>(
        buffers_->mosaic_new(static_cast<unsigned long>(boxW) * static_cast<unsigned long>(boxH)));
    if (seam == nullptr) return kStitchNoMemory;
    const int r =
        seam_->getStitchline(mosaic, mw, mh, img, w, h, seam, ox, oy, mosaicMask, stitchBox_);
    if (r < 0) {
      buffers_->mosaic_delete(seam);
      return r;
    }
    extendblendmask(mosaicMask, mw, mh, seam, blendMask);
    buffers_->mosaic_delete(seam);
    unsigned char* content = nullptr;
    // A mosaic without a mask leaves content null, and BlendImage receives it that way.
    if (mosaicMask != nullptr) {
      content = static_cast<unsigned char*>(
          buffers_->mosaic_new(static_cast<unsigned long>(bw) * static_cast<unsigned long>(bh)));
      if (content == nullptr) return kStitchNoMemory;
      getBound(mosaicMask, content, mw, mh, b, 1);
    }
    blended_ = static_cast<T*>(buffers_->mosaic_new(blendedBytes));
    if (blended_ == nullptr) {
      buffers_->mosaic_delete(content);
      return kStitchNoMemory;
    }
    if (Cancelled()) {
      buffers_->mosaic_delete(content);
      return kStitchCancelled;
    }
    // The blend region in the new image's own coordinates: with ox = 20, mosaic column 30 is image
    // column 10.
    const int rect2[4] = {b[kBoxLeft] - ox, b[kBoxRight] - ox, b[kBoxTop] - oy, b[kBoxBottom] - oy};
    int result = 0;
    if (blendMode_ >= 7)
      result = blender.BlendImage(mosaic, mw, mh, b, content, img, w, h, rect2, bw, bh, blendMask,
                                  blended_, channels_, direction_);
    else
      blender.AlphaBlending(mosaic, mw, mh, b, img, w, h, rect2, bw, bh, blendMask, blended_,
                            channels_, direction_);
    buffers_->mosaic_delete(content);
    return result < 0 ? result : 0;
  }
  const int rect2[4] = {stitchBox_[kBoxLeft] - ox, stitchBox_[kBoxRight] - ox,
                        stitchBox_[kBoxTop] - oy, stitchBox_[kBoxBottom] - oy};
  if (blendMode_ == 4) {
    // In this mode the blend region equals the stitch box, so the seam goes straight into the
    // blend mask without being extended.
    const int r =
        seam_->getStitchline(mosaic, mw, mh, img, w, h, blendMask, ox, oy, mosaicMask, stitchBox_);
    if (r < 0) return r;
    blended_ = static_cast<T*>(
        buffers_->mosaic_new(static_cast<std::size_t>(boxW) * boxH * channels_ * sizeof(T)));
    if (blended_ == nullptr) return kStitchNoMemory;
    blender.FillSamples(mosaic, mw, mh, stitchBox_, img, w, h, rect2, boxW, boxH, blendMask,
                        blended_, channels_);
    return 0;
  }
  blended_ = static_cast<T*>(buffers_->mosaic_new(blendedBytes));
  if (blended_ == nullptr) return kStitchNoMemory;
  // The remaining modes use no seam. The blend bound equals the stitch box here, so stitchBox_,
  // rect2 and bw x bh describe the same area.
  splitblendmask(mosaicMask, mw, mh, blendMask);
  if (blendMode_ >= 1)
    blender.AlphaBlending(mosaic, mw, mh, stitchBox_, img, w, h, rect2, bw, bh, blendMask, blended_,
                          channels_, direction_);
  else
    blender.FillSamples(mosaic, mw, mh, stitchBox_, img, w, h, rect2, boxW, boxH, blendMask,
                        blended_, channels_);
  return 0;
}

template <typename T>
int CWarpStitchDirect2tpl<T>::WarpStitchDirect(const T* img, int w, int h, T* mosaic,
                                               unsigned char* mosaicMask, int mw, int mh, int ox,
                                               int oy, int* bound, const int* overlap) {
  // Created on the first call and kept for the rest of the row; the nothrow form turns a failed
  // allocation of the object into an error code.
  if (!seam_) {
    seam_.reset(new (std::nothrow)
                    CSetStitchLine2(channels_, blendMode_, direction_, bits_, buffers_));
    if (!seam_) return kStitchNoMemory;
  }
  if (Cancelled()) return kStitchCancelled;
  int r = seam_->SetStitchBox(mosaic, mw, mh, img, w, h, ox, oy, mosaicMask, overlap, stitchBox_);
  if (r < 0) return r;

  const bool rows = direction_ == kDirectionBelow || direction_ == kDirectionAbove;
  const int boxW = Width(stitchBox_), boxH = Height(stitchBox_);
  std::memcpy(blendBound_, stitchBox_, sizeof blendBound_);
  // These modes mix pixels on both sides of the seam, so the region grows by one box size each
  // way, but not past the overlap, outside which the two images no longer meet. A box from 40 to
  // 49 in an overlap from 35 to 99 becomes 35 to 59.
  if (blendMode_ > 4) {
    if (!rows) {
      blendBound_[kBoxLeft] = std::max(stitchBox_[kBoxLeft] - boxW, overlap[kBoxLeft]);
      blendBound_[kBoxRight] = std::min(stitchBox_[kBoxRight] + boxW, overlap[kBoxRight]);
    } else {
      blendBound_[kBoxTop] = std::max(stitchBox_[kBoxTop] - boxH, overlap[kBoxTop]);
      blendBound_[kBoxBottom] = std::min(stitchBox_[kBoxBottom] + boxH, overlap[kBoxBottom]);
    }
  }
  // Narrow overlaps lower the mode for good; this image then blends over
  // the stitch box.
  const int blendAlong = rows ? Height(blendBound_) : Width(blendBound_);
  const int boxAlong = rows ? boxH : boxW;
  // The two limits part when widening helped: a box of 3 columns that grew to 9 takes mode 1,
  // while a region that is itself 3 or narrower takes mode 0. Resetting the bound keeps the mask
  // and buffer sizes in step with the stitch box, which those modes work on.
  if (blendAlong <= 3 || boxAlong <= 3) {
    blendMode_ = blendAlong <= 3 ? 0 : 1;
    std::memcpy(blendBound_, stitchBox_, sizeof blendBound_);
  }

  if (Cancelled()) return kStitchCancelled;
  const int bw = Width(blendBound_), bh = Height(blendBound_);
  auto* blendMask = static_cast<unsigned char*>(
      buffers_->mosaic_new(static_cast<unsigned long>(bw) * static_cast<unsigned long>(bh)));
  if (blendMask == nullptr) return kStitchNoMemory;
  r = StitchBoxDirect(mosaic, mosaicMask, mw, mh, img, w, h, blendMask, ox, oy);
  if (r >= 0 && Cancelled()) r = kStitchCancelled;
  // Nothing has been written back yet, so a failure or a stop just needs the two buffers released.
  // Clearing blended_ keeps a later failing call from freeing it twice.
  if (r < 0) {
    buffers_->mosaic_delete(blendMask);
    if (blended_ != nullptr) buffers_->mosaic_delete(blended_);
    blended_ = nullptr;
    return r;
  }

  // Write-back of the blended region.
  const std::size_t rowSamples = static_cast<std::size_t>(bw) * channels_;
  // Blended rows are packed at bw pixels while the mosaic's step is mw, so each row is copied by
  // itself. Mask values 1 and 2 both become 1, since the mosaic's mask records coverage and not
  // origin.
  for (int y = 0; y < bh; ++y) {
    const long my = blendBound_[kBoxTop] + y;
    std::memcpy(mosaic + (my * mw + blendBound_[kBoxLeft]) * channels_,
                blended_ + static_cast<long>(y) * rowSamples, rowSamples * sizeof(T));
    if (mosaicMask != nullptr)
      for (int x = 0; x < bw; ++x)
        mosaicMask[my * mw + blendBound_[kBoxLeft] + x] =
            blendMask[static_cast<long>(y) * bw + x] != 0 ? 1 : 0;
  }
  buffers_->mosaic_delete(blended_);
  blended_ = nullptr;
  buffers_->mosaic_delete(blendMask);

  // The new part, in new-image coordinates.
  int r0 = std::max(0, -oy), r1 = std::min(mh - oy - 1, h - 1);
  int c0 = std::max(0, -ox), c1 = std::min(mw - ox - 1, w - 1);
  switch (direction_) {
    case kDirectionRight:
      c0 = blendBound_[kBoxRight] - ox + 1;
      break;
    case kDirectionLeft:
      c1 = blendBound_[kBoxLeft] - ox - 1;
      break;
    case kDirectionBelow:
      r0 = blendBound_[kBoxBottom] - oy + 1;
      break;
    case kDirectionAbove:
      r1 = blendBound_[kBoxTop] - oy - 1;
      break;
    default:
      break;
  }
  if (r0 > r1 || c0 > c1) return kStitchNoNewPart;
  const std::size_t span = static_cast<std::size_t>(c1 - c0 + 1) * channels_;
  for (int y = r0; y <= r1; ++y) {
    const long my = oy + y;
    std::memcpy(mosaic + (my * mw + ox + c0) * channels_,
                img + (static_cast<long>(y) * w + c0) * channels_, span * sizeof(T));
    // This stitcher takes no mask for the new image, so the copied pixels all count as content.
    if (mosaicMask != nullptr)
      std::memset(mosaicMask + my * mw + ox + c0, 1, static_cast<std::size_t>(c1 - c0 + 1));
  }

  int all[4];
  // The new accumulated bound waits in all until the painting is done, because FixEdges compares
  // the old content bound with the new image's. Storing it earlier would hide the strips that need
  // the blank colour; a null blank_ skips the painting but not the update.
  NextBounds(accumulated_, bound, all, ox, oy, w, h, mw, mh);
  if (blank_ != nullptr) {
    FillBlanks(accumulated_, bound, all, mosaic, mw, mh, channels_, blank_);
    FixEdges(mosaic, mw, mh, channels_, blank_, accumulated_, bound, blendBound_);
  }
  std::memcpy(accumulated_, all, sizeof accumulated_);
  return kStitchOK;
}

template class CWarpStitchDirect2tpl<unsigned char>;
template class CWarpStitchDirect2tpl<unsigned short>;

}  // namespace orv::stitch
