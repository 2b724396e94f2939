/*
 * Gives callers one type for a scan whose samples may be 8 or 16 bits wide. The constructor builds
 * the matching engine, RunMosaicOneScan does the work, and the getters then read the mosaic, mask,
 * covered area and transforms out of that engine, which goes on owning them.
 */
#include "stitch/engine/MosaicOneScan.h"

namespace orv::stitch {

CMosaicOneScan::CMosaicOneScan(int mode, int format, iImageBuffer* buffers, iImageIO* reader,
                               MosaicProgress callback, std::intptr_t context, int scale,
                               int unused, int firstFrame, int totalFrames, int projection,
                               const char* systemFolder, int bitsPerSample, int singleScan,
                               int intensityCorrection, int blendMode) {
  if (bitsPerSample == 16)
    e16_ = std::make_unique<CMosaicOneScantpl<unsigned short>>(
        mode, format, buffers, reader, callback, context, scale, unused, firstFrame, totalFrames,
        projection, systemFolder, bitsPerSample, singleScan, intensityCorrection, blendMode);
  else
    e8_ = std::make_unique<CMosaicOneScantpl<unsigned char>>(
        mode, format, buffers, reader, callback, context, scale, unused, firstFrame, totalFrames,
        projection, systemFolder, bitsPerSample, singleScan, intensityCorrection, blendMode);
}

CMosaicOneScan::~CMosaicOneScan() = default;

// No test for an engine is needed, as the constructor creates one or throws.
template <typename F>
auto CMosaicOneScan::With(F&& f) const {
  return e16_ ? f(*e16_) : f(*e8_);
}

// The width, height and move arrays need an entry for each of the frames, the first included. The
// identifiers are read when there are several files at scale 1, the times otherwise, and the gain
// arrays may be null.
int CMosaicOneScan::RunMosaicOneScan(int frames, const int* widths, const int* heights,
                                     const double* times, const int* ids, const GAIN* g0,
                                     const GAIN* g1, const GAIN* g2, const int* dxs, const int* dys,
                                     int direction, int fileCount, const char (*files)[260]) {
  return With([&](auto& e) {
    return e.RunMosaicOneScan(frames, widths, heights, times, ids, g0, g1, g2, dxs, dys, direction,
                              fileCount, files);
  });
}

// The scan polls its status word between frames, so a cancel takes effect at the next frame and
// does not interrupt the current one.
void CMosaicOneScan::setStitch_status(int v) {
  With([&](auto& e) { e.setStatus(v); });
}

void* CMosaicOneScan::GetMosaicImage(int& w, int& h) const {
  // The explicit return type is required: the engines' own pointer types differ, and With needs
  // one type from both.
  return With([&](auto& e) -> void* {
    w = e.mosaicWidth();
    h = e.mosaicHeight();
    return e.mosaic();
  });
}

// Null when InitStitchImage decided that the scan needs no mask.
unsigned char* CMosaicOneScan::GetMosaicMask() const {
  return With([](auto& e) { return e.mask(); });
}

void CMosaicOneScan::GetActualSize(int& x, int& y, int& w, int& h) const {
  With([&](auto& e) {
    const int* u = e.usedArea();
    x = u[0];
    y = u[1];
    // Rounds down, so a width of 1000 becomes 992 and one below 16 becomes 0; the corner is not
    // moved.
    w = u[2] / 16 * 16;
    h = u[3] / 16 * 16;
  });
}

int CMosaicOneScan::get_direction() const {
  return With([](auto& e) { return e.direction(); });
}
// Counts samples, not bytes: a 16-bit pixel of three samples gives 3, not 6.
int CMosaicOneScan::get_colorbytes() const {
  return With([](auto& e) { return e.samplesPerPixel(); });
}
double CMosaicOneScan::get_scalew() const {
  return With([](auto& e) { return e.scaleW(); });
}
double CMosaicOneScan::get_scaleh() const {
  return With([](auto& e) { return e.scaleH(); });
}
double* CMosaicOneScan::get_firstframe_transform() {
  return With([](auto& e) { return e.firstTransform(); });
}
double* CMosaicOneScan::get_lastframe_transform() {
  return With([](auto& e) { return e.lastTransform(); });
}

}  // namespace orv::stitch
