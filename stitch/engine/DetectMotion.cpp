/*
 * Chooses the unsigned short or unsigned char detector once, from bitsPerSample, and forwards
 * Detect to it, returning its status unchanged. Both images must hold that sample type, since the
 * casts cannot check it.
 */
#include "stitch/engine/DetectMotion.h"

#include "stitch/engine/DetectMotiontpl.h"
#include "stitch/engine/EngineTypes.h"

namespace orv::stitch {

CDetectMotion::CDetectMotion(int format, int second, int bitsPerSample, iImageBuffer* buffers)
    : depth_(bitsPerSample) {
  if (bitsPerSample == 16)
    e16_ = std::make_unique<CDetectMotiontpl<unsigned short>>(format, second, buffers);
  else
    e8_ = std::make_unique<CDetectMotiontpl<unsigned char>>(format, second, buffers);
}

// Placed after the include of DetectMotiontpl.h because unique_ptr needs the complete engine type
// to delete it.
CDetectMotion::~CDetectMotion() = default;

int CDetectMotion::Detect(void* first, int w1, int h1, void* second, int w2, int h2, int channels,
                          int& direction, double& overlap) {
  if (e16_)
    return e16_->Detect(static_cast<unsigned short*>(first), w1, h1,
                        static_cast<unsigned short*>(second), w2, h2, channels, direction, overlap);
  if (e8_)
    return e8_->Detect(static_cast<unsigned char*>(first), w1, h1,
                       static_cast<unsigned char*>(second), w2, h2, channels, direction, overlap);
  return kStitchNoMemory;
}

}  // namespace orv::stitch
