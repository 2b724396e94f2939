/*
 * Chooses one engine of the estimator template by sample depth at construction and passes later
 * calls on to it through With, which hides the sample type from callers.
 */
#include "stitch/engine/MotionEst.h"

#include "stitch/engine/EngineTypes.h"
#include "stitch/engine/MotionEsttpl.h"

namespace orv::stitch {

CMotionEst::CMotionEst(int mode, int direction, double overlap, int gainCompensation,
                       int colourMatching, int bitsPerSample, iImageBuffer* buffers)
    : depth_(bitsPerSample) {
  if (bitsPerSample == 16)
    e16_ = std::make_unique<CMotionEsttpl<unsigned short>>(
        mode, direction, overlap, gainCompensation, colourMatching, bitsPerSample, buffers);
  else
    e8_ = std::make_unique<CMotionEsttpl<unsigned char>>(mode, direction, overlap, gainCompensation,
                                                         colourMatching, bitsPerSample, buffers);
}

// Defined here because the header only declares CMotionEsttpl, and unique_ptr needs the complete
// type to delete it.
CMotionEst::~CMotionEst() = default;

template <typename F>
auto CMotionEst::With(F&& f) const {
  // Relies on the constructor having filled exactly one pointer. Both calls must give the same
  // type, which is why the lambdas that return a T* name void* as their result.
  return e16_ ? f(*e16_) : f(*e8_);
}

void* CMotionEst::allocBuffer(int width, int height, int channels, int /*margin*/) {
  return With([&](auto& e) -> void* { return e.allocBuffer(width, height, channels); });
}

int CMotionEst::ProcNewFrame(int& dx, int& dy) {
  return With([&](auto& e) { return e.ProcNewFrame(dx, dy); });
}

int CMotionEst::DownSampleProcess(const void* a, int wA, int hA, const void* b, int wB, int hB,
                                  double& dx, double& dy, int level, int channels) {
  return With([&](auto& e) {
    using T = std::remove_pointer_t<decltype(e.refFrame)>;
    return e.DownSampleProcess(static_cast<const T*>(a), wA, hA, static_cast<const T*>(b), wB, hB,
                               dx, dy, level, channels);
  });
}

void CMotionEst::setRefFrame() {
  With([](auto& e) { e.setRefFrame(); });
}

void CMotionEst::getTranslation(int& x, int& y) const {
  if (!e16_ && !e8_) return;
  With([&](auto& e) {
    x = e.translationX;
    y = e.translationY;
  });
}

void* CMotionEst::getRefFrame() const {
  return With([](auto& e) -> void* { return e.refFrame; });
}
int CMotionEst::getRefW() const {
  return With([](auto& e) { return e.refW; });
}
int CMotionEst::getRefH() const {
  return With([](auto& e) { return e.refH; });
}
void CMotionEst::set_refinemotion(int v) {
  // -1 makes ProcNewFrame take the caller's move without a search; a positive value is the search
  // radius at the coarsest level.
  With([&](auto& e) { e.refineMotion = v; });
}
void CMotionEst::set_finalsamplelevel(int v) {
  // ProcNewFrame works out both level limits anew before it searches, so values set here and in
  // set_endestimatelevel serve direct calls of DownSampleProcess.
  With([&](auto& e) { e.coarsestLevel = v; });
}
void CMotionEst::set_endestimatelevel(int v) {
  With([&](auto& e) { e.lastSearchedLevel = v; });
}
void CMotionEst::setOverlapAdjust(double v) {
  With([&](auto& e) { e.overlapAdjust = v; });
}
void CMotionEst::Cancel() {
  // The engine reads this between pyramid levels, so a level being searched is finished first.
  With([](auto& e) { e.status.store(kStitchCancelled); });
}

}  // namespace orv::stitch
