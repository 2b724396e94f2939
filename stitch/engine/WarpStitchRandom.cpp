/*
 * Passes random-seam stitching calls on to the one engine its constructor built, restoring the
 * sample type that the void pointers dropped.
 */
#include "stitch/engine/WarpStitchRandom.h"

#include "stitch/engine/EngineTypes.h"
#include "stitch/engine/WarpStitchRandomtpl.h"

namespace orv::stitch {

CWarpStitchRandom::CWarpStitchRandom(int initKey, int channels, int bitsPerSample,
                                     iImageBuffer* buffers)
    : depth_(bitsPerSample) {
  // The test is for exactly 16: a depth of 12, for instance, gets the unsigned char engine, and
  // its images must be passed in that form.
  if (bitsPerSample == 16)
    e16_ = std::make_unique<CWarpStitchRandomtpl<unsigned short>>(initKey, channels, bitsPerSample,
                                                                  buffers);
  else
    e8_ = std::make_unique<CWarpStitchRandomtpl<unsigned char>>(initKey, channels, bitsPerSample,
                                                                buffers);
}

// The engine template is complete here, which the unique_ptr members need for deletion.
CWarpStitchRandom::~CWarpStitchRandom() = default;

int CWarpStitchRandom::WarpStitchRandom(const void* img, const unsigned char* imgMask, int w, int h,
                                        void* mosaic, unsigned char* mosaicMask, int mw, int mh,
                                        int ox, int oy, int* bound, int* overlap,
                                        const int* edges) {
  // Masks are bytes at either depth and pass through uncast. The bound and overlap pointers go on
  // as writable, so the engine works on the caller's own arrays.
  if (e16_)
    return e16_->WarpStitchRandom(static_cast<const unsigned short*>(img), imgMask, w, h,
                                  static_cast<unsigned short*>(mosaic), mosaicMask, mw, mh, ox, oy,
                                  bound, overlap, edges);
  if (e8_)
    return e8_->WarpStitchRandom(static_cast<const unsigned char*>(img), imgMask, w, h,
                                 static_cast<unsigned char*>(mosaic), mosaicMask, mw, mh, ox, oy,
                                 bound, overlap, edges);
  return kStitchNoMemory;
}

}  // namespace orv::stitch
