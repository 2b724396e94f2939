/*
 * Turns incoming frames into placements and passes them to one of two stages. ProcNewFrame drives
 * the work: the first frame builds the estimator and the stage, then a frame is stripped of row
 * padding, optionally warped, reduced to alignment data, placed against the reference and handed
 * on, after which it becomes the reference itself. Coordinates inside follow the stored row order
 * and are flipped for the caller when the format is bottom-up. A cancel sets an atomic word that
 * the frame path polls, and also reaches the estimator and stage under stageLock_.
 */
#include "stitch/engine/MosaicAPItpl.h"

#include "stitch/engine/CorrectInten.h"
#include "stitch/engine/MotionEst.h"
#include "stitch/engine/Primitives.h"
#include "stitch/engine/Stitch.h"
#include "stitch/engine/StitchOnePass.h"
#include "stitch/engine/Warp.h"

#include <cstdlib>
#include <new>

namespace orv::stitch {

// Mode 1 starts out ready, so its frames are accepted on the default parameters; mode 2 needs an
// accepted InitImageParam first.
template <typename T>
CMosaicAPItpl<T>::CMosaicAPItpl(int mode, int format, int projection, iImageBuffer* buffers,
                                iImageIO* reader, int bitsPerSample)
    : mode_(mode),
      format_(format),
      channels_(SamplesOfFormat(format)),
      ready_(mode == 1 ? 1 : 0),
      reader_(reader),
      buffers_(buffers),
      projection_(projection),
      bits_(bitsPerSample) {}

template <typename T>
CMosaicAPItpl<T>::~CMosaicAPItpl() {
  // Waits for a CancelMakeFinalImage that already holds the lock, so the stages do not vanish
  // while it is using them.
  std::lock_guard<std::mutex> lock(stageLock_);
  onePassStage_.reset();
  stitch_.reset();
  estimator_.reset();
}

template <typename T>
int CMosaicAPItpl<T>::InitImageParam(int direction, double overlap, int onePass, int blendMode,
                                     int frameCount, int intensityCorrection) {
  if (direction == kDirectionRight || direction == kDirectionLeft)
    direction_ = direction;
  else if (direction == kDirectionBelow || direction == kDirectionAbove)
    direction_ = FormatBottomUp(format_) ? 7 - direction : direction;
  else
    direction_ = kDirectionUnknown;
  blendMode_ = blendMode;
  frameCount_ = frameCount;
  intensity_ = intensityCorrection;
  overlap_ = overlap;
  onePass_ = onePass;
  // A refusal does not clear ready_, so an engine that was ready stays ready. An overlap of 0 is
  // accepted for multi-pass.
  if (overlap < 0.0 || overlap >= 1.0 || (overlap == 0.0 && onePass != 0)) return kStitchBadOverlap;
  ready_ = 1;
  return kStitchOK;
}

// Runs again for as long as processed_ is 0, so a first frame that failed can be retried with
// freshly built stages.
template <typename T>
int CMosaicAPItpl<T>::InitOtherParam() {
  if (buffers_ == nullptr) return kStitchNoMemory;
  // Gains are measured only on the multi-pass path of ProcNewFrame, so one-pass turns the
  // correction off before the estimator is told of it.
  if (onePass_ != 0) intensity_ = 0;
  std::unique_ptr<CMotionEst> est(new (std::nothrow) CMotionEst(
      mode_, direction_, overlap_, intensity_, onePass_ != 0 ? 0 : 1, bits_, buffers_));
  if (!est) return kStitchNoMemory;
  std::unique_ptr<CStitchOnePass> pass;
  std::unique_ptr<CStitch> list;
  if (onePass_ != 0) {
    // For three-sample formats such an overlap makes GetDataForAlign supply half frames, where the
    // same overlap takes twice the share: 300 of 1000 columns is 0.3 of the frame but 0.6 of its
    // half.
    if (overlap_ <= 0.5) est->setOverlapAdjust(2.0);
    pass.reset(new (std::nothrow) CStitchOnePass(mode_, format_, direction_, overlap_, blendMode_,
                                                 frameCount_, buffers_, bits_));
  } else {
    list.reset(new (std::nothrow)
                   CStitch(mode_, format_, direction_, frameCount_, buffers_, reader_, projection_,
                           systemFolder_.c_str(), bits_, intensity_, blendMode_));
  }
  // The objects are built outside the lock and only installed under it, which keeps a cancelling
  // thread from waiting on their construction.
  std::lock_guard<std::mutex> lock(stageLock_);
  estimator_ = std::move(est);
  if (Cancelled()) estimator_->Cancel();
  if (!pass && !list) return kStitchNoMemory;
  onePassStage_ = std::move(pass);
  stitch_ = std::move(list);
  // A cancel that took the lock earlier could not see these new objects, but it had already set
  // the word, so it is passed on here. One that comes later finds them installed.
  if (Cancelled()) {
    if (onePassStage_) onePassStage_->CancelMakeFinalImage();
    if (stitch_) stitch_->CancelMakeFinalImage();
  }
  return kStitchOK;
}

// Both bounds of rect are inclusive, and the output is packed without gaps between rows. Format 7
// needs no conversion: the first of its three samples is taken as the intensity.
template <typename T>
void CMosaicAPItpl<T>::Intensity(const T* img, int w, int h, const int* rect, T* out) const {
  if (format_ != 7) {
    getIntensityDataRGBBound(img, out, w, h, rect);
    return;
  }
  for (int y = rect[kBoxTop]; y <= rect[kBoxBottom]; ++y)
    for (int x = rect[kBoxLeft]; x <= rect[kBoxRight]; ++x)
      *out++ = img[(static_cast<long>(y) * w + x) * 3];
}

// Returns a buffer obtained from the estimator, which ProcNewFrame does not free. Mode 1 leaves
// out a border of 4 where at least one pixel remains: a width of 640 gives columns 4 to 635, so
// alignW is 632. Half frames use no border, and the bounds run left, right, top, bottom,
// inclusive.
template <typename T>
T* CMosaicAPItpl<T>::GetDataForAlign(const T* frame, int w, int h, int& alignW, int& alignH) {
  const int mx = mode_ == 1 && w - 8 >= 1 ? 4 : 0;
  const int my = mode_ == 1 && h - 8 >= 1 ? 4 : 0;
  alignW = w - 2 * mx;
  alignH = h - 2 * my;
  int bound[4] = {mx, w - mx - 1, my, h - my - 1};
  if (HalfFrame()) {
    if (direction_ == kDirectionRight || direction_ == kDirectionLeft) {
      alignW = w / 2;
      alignH = h;
    } else if (direction_ == kDirectionBelow || direction_ == kDirectionAbove) {
      alignW = w;
      alignH = h / 2;
    }
    T* buffer = static_cast<T*>(estimator_->allocBuffer(alignW, alignH, 1));
    // With a known direction the first frame's buffer can stay unfilled: ProcNewFrame puts the
    // half facing the next frame into a new one after the estimate.
    if (buffer == nullptr || processed_ == 0) return buffer;
    const int aw = alignW, ah = alignH;
    // Picks the half that faces the previous frame. Moving right, that is the new frame's left
    // half, to be matched with the right half kept from the frame before.
    switch (direction_) {
      case kDirectionRight:
      case kDirectionBelow: {
        const int b[4] = {0, aw - 1, 0, ah - 1};
        std::copy(b, b + 4, bound);
        break;
      }
      case kDirectionLeft: {
        const int b[4] = {aw, 2 * aw - 1, 0, ah - 1};
        std::copy(b, b + 4, bound);
        break;
      }
      case kDirectionAbove: {
        const int b[4] = {0, aw - 1, ah, 2 * ah - 1};
        std::copy(b, b + 4, bound);
        break;
      }
      default:
        break;
    }
    Intensity(frame, w, h, bound, buffer);
    return buffer;
  }
  if (onePass_ != 0 && channels_ == 3) {
    T* buffer = static_cast<T*>(estimator_->allocBuffer(alignW, alignH, 1));
    if (buffer != nullptr) Intensity(frame, w, h, bound, buffer);
    return buffer;
  }
  T* buffer = static_cast<T*>(estimator_->allocBuffer(alignW, alignH, channels_));
  if (buffer != nullptr) getBound(frame, buffer, w, h, bound, channels_);
  return buffer;
}

template <typename T>
int CMosaicAPItpl<T>::ProcNewFrame(T* frame, double time, int w, int h, int& dx, int& dy,
                                   void* /*callback*/) {
  if (ready_ == 0) return kStitchNotInitialised;
  if (processed_ == 0) {
    const int r = InitOtherParam();
    if (r < 0) return r;
  }
  const int H = std::abs(h);
  // Widths divisible by 4 are skipped because their rows already hold a multiple of four samples.
  const bool unpadded = FormatPadsRows(format_) && w % 4 != 0;
  if (unpadded) fixbmpdata(frame, w, H, channels_, 1);
  T* warped = nullptr;
  // Every way out gives the warped copy back and the caller's padding.
  auto finish = [&](int r) {
    if (warped != nullptr) buffers_->mosaic_delete(warped);
    if (unpadded) fixbmpdata(frame, w, H, channels_, 0);
    return r;
  };
  const T* S = frame;
  int sw = w, sh = H;
  if (projection_ == 1) {
    warped = static_cast<T*>(
        buffers_->mosaic_new(static_cast<std::size_t>(w) * H * channels_ * sizeof(T)));
    if (warped == nullptr) return finish(kStitchNoMemory);
    CWarp().cylinderwarp(frame, sw, sh, warped, channels_);
    S = warped;
  }
  int aw = 0, ah = 0;
  T* align = GetDataForAlign(S, sw, sh, aw, ah);
  if (align == nullptr) return finish(kStitchNoMemory);
  if (Cancelled()) return finish(kStitchCancelled);
  const bool first = processed_ == 0;
  const bool bottomUp = FormatBottomUp(format_);
  // For these settings dy is an input given as displayed, so it is flipped into stored order
  // first. The formula is its own inverse: with a reference height of 500 and ah 480, 10 gives 10,
  // and 30 gives -10, which gives 30 again.
  if ((refineSetting_ == -1 || refineSetting_ == 2) && bottomUp && !first)
    dy = estimator_->getRefH() - (dy + ah);
  estimator_->set_refinemotion(refineSetting_);
  const int r = estimator_->ProcNewFrame(dx, dy);
  if (r < 0) return finish(r);
  if (Cancelled()) return finish(kStitchCancelled);
  const bool half = HalfFrame();
  // Turns an offset between two halves into one between whole frames. Moving right with aw 500, a
  // left half found 200 columns into the previous right half means the frame starts at 700.
  auto correct = [&](int& x, int& y) {
    switch (direction_) {
      case kDirectionRight:
        x += aw;
        break;
      case kDirectionLeft:
        x -= aw;
        break;
      case kDirectionBelow:
        y += ah;
        break;
      case kDirectionAbove:
        y -= ah;
        break;
      default:
        break;
    }
  };
  // Comes before the flip because direction_ was already swapped to stored order. Both steps need
  // the old reference, so they also precede setRefFrame.
  if (!first && half) correct(dx, dy);
  if (bottomUp && !first) dy = estimator_->getRefH() - (dy + ah);

  int result = 0;
  if (onePass_ != 0) {
    int tx = 0, ty = 0;
    // Read afresh from the estimator, so the stage gets stored-order coordinates and not the
    // flipped dy meant for the caller.
    estimator_->getTranslation(tx, ty);
    if (half) {
      if (!first) correct(tx, ty);
      // Keeps the half that the next frame will overlap: right or lower for those directions, and
      // the first half as initialised for left and above.
      int b[4] = {0, aw - 1, 0, ah - 1};
      if (direction_ == kDirectionRight) {
        b[kBoxLeft] = aw;
        b[kBoxRight] = 2 * aw - 1;
      } else if (direction_ == kDirectionBelow) {
        b[kBoxTop] = ah;
        b[kBoxBottom] = 2 * ah - 1;
      }
      if (direction_ != kDirectionUnknown) {
        // The pointer is not passed on, so this half reaches setRefFrame through the estimator
        // that allocated it.
        T* cur = static_cast<T*>(estimator_->allocBuffer(aw, ah, 1));
        if (cur == nullptr) return finish(kStitchNoMemory);
        Intensity(S, sw, sh, b, cur);
      }
    }
    estimator_->setRefFrame();
    if (Cancelled()) return finish(kStitchCancelled);
    int s = 0;
    if (r == 1) s = onePassStage_->StitchImage(frame, w, H, tx, ty);
    if (r == 2) s = onePassStage_->InitStitchImage(frame, w, H);
    if (s < 0) return finish(s);
    result = s;
  } else if (r == 1) {
    int x = 0, y = 0;
    estimator_->getTranslation(x, y);
    CCorrectInten ci(bits_, buffers_);
    // Has to run before setRefFrame, since it compares the previous reference with this frame's
    // alignment data.
    if (intensity_ != 0) {
      const int c = ci.Corinten(estimator_->getRefFrame(), estimator_->getRefW(),
                                estimator_->getRefH(), align, aw, ah, x, y, format_, false);
      if (c < 0) return finish(c);
    }
    estimator_->setRefFrame();
    const int a = stitch_->AddList(processed_, time, w, h, x, y,
                                   intensity_ != 0 ? ci.getRGBGain() : kIdentityGain);
    if (a < 0) return finish(a);
  } else if (r == 2) {
    estimator_->setRefFrame();
    const int a = stitch_->AddList(processed_, time, w, h, 0, 0, kIdentityGain);
    if (a < 0) return finish(a);
  }
  finish(0);
  // Reached only on success, so a failed frame does not use up an index and the next attempt gets
  // the same one.
  ++processed_;
  return result;
}

template <typename T>
int CMosaicAPItpl<T>::AutoCrop(int& x, int& y, int& w, int& h, int flag) {
  if (onePass_ != 0 && onePassStage_) {
    // One-pass reports the area in use and ignores flag. If no stage exists yet, the outputs are
    // left untouched.
    onePassStage_->GetActualSize(x, y, w, h);
  } else if (stitch_) {
    stitch_->AutoCrop(x, y, w, h, flag);
  }
  return kStitchOK;
}

template <typename T>
void* CMosaicAPItpl<T>::GetMosaicImage(int& w, int& h, int& third) const {
  if (onePass_ != 0 && onePassStage_) return onePassStage_->GetMosaicImage(w, h, third);
  if (stitch_) return stitch_->GetMosaicImage(w, h, third);
  return nullptr;
}

template <typename T>
void CMosaicAPItpl<T>::CancelMakeFinalImage() {
  // Set before taking the lock so that the frame thread can notice it at its next poll without
  // waiting. Nothing in this class clears the word, so later frames are cancelled too.
  status_.store(kStitchCancelled, std::memory_order_relaxed);
  std::lock_guard<std::mutex> lock(stageLock_);
  if (estimator_) estimator_->Cancel();
  if (onePass_ != 0) {
    if (onePassStage_) onePassStage_->CancelMakeFinalImage();
  } else if (stitch_) {
    stitch_->CancelMakeFinalImage();
  }
}

// The member definitions live in this file, so another sample type would need its own line here as
// well as in the header.
template class CMosaicAPItpl<unsigned char>;
template class CMosaicAPItpl<unsigned short>;

}  // namespace orv::stitch
