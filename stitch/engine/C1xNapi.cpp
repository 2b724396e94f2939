/*
 * Runs a row of frames through an inner CMosaicAPI that does not exist until MakeFinalImage builds
 * it. InitImageParam must come first, because it sizes the table that holds each frame's reference
 * and move. The first file is read once for its data format alone, which the inner constructor
 * takes, and is read again as frame 0. The driving thread and a cancelling thread share the cancel
 * word and the inner_ pointer.
 */
#include "stitch/engine/C1xNapi.h"

#include "stitch/engine/EngineTypes.h"

#include <new>

namespace orv::stitch {

C1xNapi::C1xNapi(int mode, iImageBuffer* buffers, iImageIO* reader, int option)
    : CMosaicAPI(buffers, reader, option) {
  mode_ = mode;
}

C1xNapi::~C1xNapi() {
  std::lock_guard<std::mutex> lock(innerLock_);
  inner_.reset();
}

int C1xNapi::InitImageParam(int direction, double overlap, int onePass, int blendMode,
                            int frameCount, int intensityCorrection) {
  direction_ = direction;
  overlap_ = overlap;
  onePass_ = onePass;
  blendMode_ = blendMode;
  frameCount_ = frameCount;
  intensity_ = intensityCorrection;
  // frameCount_ is already set when the allocation fails, so the table can be shorter than it
  // says. That is why the index checks below test both frameCount_ and table_.size().
  try {
    table_.assign(static_cast<std::size_t>(frameCount > 0 ? frameCount : 0), FrameEntry{});
  } catch (const std::bad_alloc&) {
    return kStitchNoMemory;
  }
  return kStitchOK;
}

int C1xNapi::set_refinemotionFrameByNum(int reference, int x, int y, int index) {
  if (refine_ == 0) return kStitchRefineOff;
  if (index < 0 || index >= frameCount_ || static_cast<std::size_t>(index) >= table_.size())
    return kStitchBadFrameIndex;
  table_[static_cast<std::size_t>(index)] = FrameEntry{reference, x, y};
  return kStitchOK;
}

int C1xNapi::GetDisplace(int& x, int& y, int index) const {
  if (index < 0 || index >= frameCount_ || static_cast<std::size_t>(index) >= table_.size())
    return kStitchBadFrameIndex;
  x = table_[static_cast<std::size_t>(index)].x;
  y = table_[static_cast<std::size_t>(index)].y;
  return kStitchOK;
}

int C1xNapi::MakeFinalImage(const char (*files)[260], MosaicProgress callback,
                            std::intptr_t context, int option) {
  // An inner engine is kept after a run so that GetMosaicImage and AutoCrop can reach it, hence a
  // second call on the same object is refused.
  if (inner_ || reader_ == nullptr) return kStitchRefused;
  reader_->setFileName(files[0]);
  int r = reader_->readImage();
  if (r < 0) return r;
  dataFormat_ = reader_->getDataFormat();
  reader_->Dispose();
  {
    std::unique_ptr<CMosaicAPI> inner(new (std::nothrow) CMosaicAPI(
        firstParameter_, dataFormat_, mode_, buffers_, reader_, depth_));
    if (!inner) return kStitchNoMemory;
    inner->setSystemDir(systemFolder_.c_str());
    SetInner(std::move(inner));
  }
  r = inner_->InitImageParam(direction_, overlap_, onePass_, blendMode_, frameCount_, intensity_);
  if (r < 0) return r;
  inner_->set_refinemotionInit(refine_);
  for (int i = 0; i < frameCount_; ++i) {
    reader_->setFileName(files[i]);
    r = reader_->readImage();
    if (r < 0) return r;
    const int w = reader_->getWidth(), h = reader_->getHeight();
    const int planes = reader_->getColorPlanes();
    void* data = reader_->getData(nullptr);
    FrameEntry& e = table_[static_cast<std::size_t>(i)];
    if (refine_ != 0) {
      r = inner_->set_refinemotionFrame(e.reference);
      if (r < 0) return r;
    }
    r = inner_->ProcNewFrame(data, 0.0, w, h, e.x, e.y, reinterpret_cast<void*>(callback));
    if (r < 0) return r;
    reader_->Dispose();
    // The progress code carries the frame index, so frame 3 reports 1000003. A callback that
    // returns -10 stops the run.
    if (callback != nullptr && callback(nullptr, w, h, planes, 1000000 + i, context) == -10)
      return kStitchCancelled;
    if (cancel_.load(std::memory_order_relaxed) == kStitchCancelled) return kStitchCancelled;
  }
  return inner_->MakeFinalImage(files, callback, context, option);
}

// The word is tested under the same lock that CancelMakeFinalImage takes after storing it. Either
// that call finds the new engine, or this one sees the word, so no cancel is lost between them.
void C1xNapi::SetInner(std::unique_ptr<CMosaicAPI> inner) {
  std::lock_guard<std::mutex> lock(innerLock_);
  inner_ = std::move(inner);
  if (inner_ && cancel_.load(std::memory_order_relaxed) == kStitchCancelled)
    inner_->CancelMakeFinalImage();
}

void* C1xNapi::GetMosaicImage(int& w, int& h, int& planes) {
  return inner_ ? inner_->GetMosaicImage(w, h, planes) : nullptr;
}

void C1xNapi::CancelMakeFinalImage() {
  // The store must precede the lock, or a cancel arriving before the engine exists could go
  // unnoticed by SetInner.
  cancel_.store(kStitchCancelled, std::memory_order_relaxed);
  std::lock_guard<std::mutex> lock(innerLock_);
  if (inner_) inner_->CancelMakeFinalImage();
}

int C1xNapi::AutoCrop(int& x, int& y, int& w, int& h, int option) {
  return inner_ ? inner_->AutoCrop(x, y, w, h, option) : kStitchOK;
}

}  // namespace orv::stitch
