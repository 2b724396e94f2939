/*
 * Builds a canvas around the first frame and pastes each later frame relative to the one before.
 * InitStitchImage has to succeed first: it allocates the canvas, copies the frame in and gives the
 * stitcher its starting position, from which StitchImage goes on. Cancel shares two atomics with
 * the pasting thread: a word that stays set for the object's life, and a pointer published once
 * the stitcher is built.
 */
#include "stitch/engine/StitchOnePasstpl.h"

#include "stitch/engine/EngineTypes.h"
#include "stitch/engine/WarpStitchTrans2.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace orv::stitch {
namespace {

inline int Trunc16(int n) { return n / 16 * 16; }

}  // namespace

template <typename T>
CStitchOnePasstpl<T>::CStitchOnePasstpl(int mode, int format, int direction, double overlap,
                                        int blendMode, int frameCount, iImageBuffer* buffers,
                                        int bitsPerSample)
    : mode_(mode),
      format_(format),
      direction_(direction),
      overlap_(overlap),
      blendMode_(blendMode),
      frameCount_(frameCount),
      buffers_(buffers),
      channels_(SamplesOfFormat(format)),
      bits_(bitsPerSample),
      maximum_(SampleMaximum(bitsPerSample)) {}

template <typename T>
CStitchOnePasstpl<T>::~CStitchOnePasstpl() {
  // The published pointer is cleared before the stitcher goes, so that it does not outlive its
  // target.
  stitcherSeen_.store(nullptr);
  stitcher_.reset();
  if (canvas_ != nullptr) buffers_->FreeBuffer(canvas_);
}

template <typename T>
void CStitchOnePasstpl<T>::Cancel() {
  cancel_.store(kStitchCancelled, std::memory_order_relaxed);
  if (CWarpStitchTrans2* s = stitcherSeen_.load(std::memory_order_acquire)) s->Cancel();
}

template <typename T>
int CStitchOnePasstpl<T>::InitStitchImage(const T* frame, int w, int h) {
  const int along = direction_ <= kDirectionLeft ? w : h;
  // The first frame counts in full and each further one adds its part outside the overlap: 4
  // frames of 1000 at overlap 0.25 give 1000 + 3 * 750 = 3250, cut to 3248. A row that runs left
  // then starts at x = 2248.
  const int length = static_cast<int>(along + (1.0 - overlap_) * along * (frameCount_ - 1));
  int x = 0, y = 0;
  switch (direction_) {
    case kDirectionRight:
    case kDirectionLeft:
      canvasW_ = Trunc16(length);
      canvasH_ = Trunc16(h);
      if (direction_ == kDirectionLeft) x = canvasW_ - w;
      break;
    case kDirectionBelow:
    case kDirectionAbove:
      canvasW_ = Trunc16(w);
      canvasH_ = Trunc16(length);
      if (direction_ == kDirectionAbove) y = canvasH_ - h;
      break;
    default:
      canvasW_ = canvasH_ = 0;
      break;
  }
  if (buffers_ == nullptr) return kStitchNoMemory;
  const int bytesPerPixel = channels_ * static_cast<int>(sizeof(T));
  canvas_ = static_cast<T*>(buffers_->GetBuffer(canvasW_, canvasH_, bytesPerPixel));
  if (canvas_ == nullptr) return kStitchNoMemory;
  const std::size_t samples = static_cast<std::size_t>(canvasW_) * canvasH_ * channels_;
  std::fill(canvas_, canvas_ + samples, static_cast<T>(maximum_));
  // The cut to 16 can leave the canvas smaller than the frame: a single frame 1000 wide running
  // left gives a canvas of 992 and x = -8, so the copy skips the frame's first 8 columns.
  const int x0 = std::max(x, 0), x1 = std::min(x + w - 1, canvasW_ - 1);
  const int y0 = std::max(y, 0), y1 = std::min(y + h - 1, canvasH_ - 1);
  for (int r = y0; r <= y1 && x0 <= x1; ++r)
    std::memcpy(canvas_ + (static_cast<long>(r) * canvasW_ + x0) * channels_,
                frame + (static_cast<long>(r - y) * w + x0 - x) * channels_,
                static_cast<std::size_t>(x1 - x0 + 1) * channels_ * sizeof(T));

  stitcher_.reset(new (std::nothrow) CWarpStitchTrans2(format_, channels_, blendMode_, direction_,
                                                       bits_, buffers_));
  if (!stitcher_) return kStitchNoMemory;
  stitcherSeen_.store(stitcher_.get(), std::memory_order_release);
  // A Cancel made before the stitcher was published could only set the word, so it is passed on
  // here.
  if (cancel_.load(std::memory_order_relaxed) == kStitchCancelled) stitcher_->Cancel();
  double* first = stitcher_->get_firstframe_transform();
  double* last = stitcher_->get_lastframe_transform();
  // Elements 0 and 3 hold the translation; x and y go in unclipped and may be negative.
  first[0] = last[0] = x;
  first[3] = last[3] = y;
  stitcher_->set_mosaicw(canvasW_);
  stitcher_->set_mosaich(canvasH_);
  // Inclusive bounds in the order left, right, top, bottom, unlike covered_, which holds a corner
  // and a size.
  const int box[4] = {x0, x1, y0, y1};
  stitcher_->StartPatch(box, covered_);
  return kStitchOK;
}

template <typename T>
int CStitchOnePasstpl<T>::StitchImage(const T* frame, int w, int h, int dx, int dy) {
  if (!stitcher_ || canvas_ == nullptr) return kStitchNotInitialised;
  double X = 0, Y = 0;
  const int r =
      stitcher_->PasteNext(frame, w, h, canvas_, nullptr, canvasW_, canvasH_, dx, dy, X, Y);
  if (r < 0) return r;
  UpdateCoveredArea(covered_, direction_, canvasW_, canvasH_, X, Y, w, h,
                    stitcher_->getBlendBound());
  return r;
}

template class CStitchOnePasstpl<unsigned char>;
template class CStitchOnePasstpl<unsigned short>;

}  // namespace orv::stitch
