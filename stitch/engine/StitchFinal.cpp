#include "stitch/engine/StitchFinal.h"

#include "stitch/engine/EngineTypes.h"

namespace orv::stitch {

CStitchFinal::CStitchFinal(int /*format*/, int /*colourBytes*/, int /*frameCount*/,
                           const int* /*dxs*/, const int* /*dys*/, const int* /*widths*/,
                           const int* /*heights*/, double /*scaleW*/, double /*scaleH*/,
                           iImageBuffer* /*buffers*/, int bitsPerSample, int /*blendMode*/)
    : depth_(bitsPerSample) {}

int CStitchFinal::RunStitchFinal(void* /*strip*/, unsigned char* /*mask*/, int /*w*/, int /*h*/,
                                 const double* /*first*/, const double* /*last*/, int /*dx*/,
                                 int /*dy*/) {
  return kStitchNoMemory;
}

void* CStitchFinal::GetMosaicImage(int& /*w*/, int& /*h*/) const { return nullptr; }

unsigned char* CStitchFinal::GetMosaicMask() const { return nullptr; }

}  // namespace orv::stitch
