/*
 * Routes calls to one of two engines that differ in sample type, chosen once from the bit depth at
 * construction. The operations test that an engine exists before they go through With, because the
 * protected constructor leaves both pointers empty. Parameters go in first, then frames one by
 * one, and MakeFinalImage then runs the frame list that those frames built up.
 */
#include "stitch/engine/MosaicAPI.h"

#include "stitch/engine/EngineTypes.h"
#include "stitch/engine/MosaicAPItpl.h"
#include "stitch/engine/Stitch.h"

namespace orv::stitch {

CMosaicAPI::CMosaicAPI(int mode, int format, int projection, iImageBuffer* buffers,
                       iImageIO* reader, int bitsPerSample)
    : mode_(mode),
      format_(format),
      projection_(projection),
      reader_(reader),
      buffers_(buffers),
      depth_(bitsPerSample) {
  if (bitsPerSample == 16)
    e16_ = std::make_unique<CMosaicAPItpl<unsigned short>>(mode, format, projection, buffers,
                                                           reader, bitsPerSample);
  else
    e8_ = std::make_unique<CMosaicAPItpl<unsigned char>>(mode, format, projection, buffers, reader,
                                                         bitsPerSample);
}

CMosaicAPI::CMosaicAPI(iImageBuffer* buffers, iImageIO* reader, int bitsPerSample)
    : reader_(reader), buffers_(buffers), depth_(bitsPerSample) {}

// Defined here because the header only declares CMosaicAPItpl, and the unique_ptrs need the
// complete type to delete it.
CMosaicAPI::~CMosaicAPI() = default;

// Falls through to e8_ without a test, so a caller must first know that one engine exists. The
// callable has to return the same type for both engines, since both calls are arms of one
// conditional expression.
template <typename F>
auto CMosaicAPI::With(F&& f) const {
  return e16_ ? f(*e16_) : f(*e8_);
}

int CMosaicAPI::InitImageParam(int direction, double overlap, int onePass, int blendMode,
                               int frameCount, int intensityCorrection) {
  if (!e16_ && !e8_) return kStitchNoMemory;
  return With([&](auto& e) {
    return e.InitImageParam(direction, overlap, onePass, blendMode, frameCount,
                            intensityCorrection);
  });
}

int CMosaicAPI::ProcNewFrame(void* frame, double time, int w, int h, int& dx, int& dy,
                             void* callback) {
  // Written out instead of using With because the frame pointer is cast to a different type for
  // each engine.
  if (e16_)
    return e16_->ProcNewFrame(static_cast<unsigned short*>(frame), time, w, h, dx, dy, callback);
  if (e8_)
    return e8_->ProcNewFrame(static_cast<unsigned char*>(frame), time, w, h, dx, dy, callback);
  return kStitchNoMemory;
}

void CMosaicAPI::set_refinemotionInit(int flag) {
  if (e16_ || e8_) With([&](auto& e) { e.setRefineEnabled(flag); });
}

int CMosaicAPI::set_refinemotionFrame(int setting) {
  if (!e16_ && !e8_) return kStitchNoMemory;
  return With([&](auto& e) {
    if (e.refineEnabled() == 0) {
      // A refused setting leaves the engine's earlier one in force.
      if (setting != 0) return static_cast<int>(kStitchRefineOff);
      e.setRefineSetting(0);
      return static_cast<int>(kStitchOK);
    }
    e.setRefineSetting(setting);
    return static_cast<int>(kStitchOK);
  });
}

int CMosaicAPI::MakeFinalImage(const char (*files)[260], MosaicProgress callback,
                               std::intptr_t context, int option) {
  if (!e16_ && !e8_) return kStitchNoMemory;
  return With([&](auto& e) {
    // This test comes before the one on stitch(): a one-pass engine has no frame list and would
    // otherwise report kStitchNoMemory.
    if (e.onePass() != 0) return static_cast<int>(kStitchOK);
    if (e.mode() == 2) option = 1;
    // The list is built with the first frame, so it is still null before that.
    if (e.stitch() == nullptr) return static_cast<int>(kStitchNoMemory);
    return e.stitch()->MakeFinalImage(files, callback, context, option, 0);
  });
}

void* CMosaicAPI::GetMosaicImage(int& w, int& h, int& planes) {
  if (!e16_ && !e8_) return nullptr;
  return With([&](auto& e) { return e.GetMosaicImage(w, h, planes); });
}

void CMosaicAPI::CancelMakeFinalImage() {
  if (e16_ || e8_) With([](auto& e) { e.CancelMakeFinalImage(); });
}

int CMosaicAPI::AutoCrop(int& x, int& y, int& w, int& h, int option) {
  // Without an engine this reports success and leaves the rectangle as the caller set it.
  if (!e16_ && !e8_) return kStitchOK;
  return With([&](auto& e) { return e.AutoCrop(x, y, w, h, option); });
}

void CMosaicAPI::SaveClock(int v) {
  if (e16_ || e8_) With([&](auto& e) { e.setClock(v); });
}

// The engine passes the folder on when it builds its frame list at the first frame, so a path set
// later does not reach that list.
void CMosaicAPI::setSystemDir(const char* path) {
  if (e16_ || e8_) With([&](auto& e) { e.setSystemFolder(path); });
}

}  // namespace orv::stitch
