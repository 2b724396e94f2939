#pragma once
// CDetectMotion: the depth-neutral face of the direction detector. It
// holds one CDetectMotiontpl, of unsigned short samples for 16 bits per
// sample and of unsigned char for every other depth; images are void* of
// that sample type.

#include "stitch/engine/ImageBuffer.h"

#include <memory>

namespace orv::stitch {

template <typename T>
class CDetectMotiontpl;

class CDetectMotion {
 public:
  // format: the data format code of both photographs; second: kept.
  CDetectMotion(int format, int second, int bitsPerSample, iImageBuffer* buffers);
  virtual ~CDetectMotion();

  // -12 without an engine.
  int Detect(void* first, int w1, int h1, void* second, int w2, int h2, int channels,
             int& direction, double& overlap);

  int depth() const { return depth_; }
  CDetectMotiontpl<unsigned char>* engine8() const { return e8_.get(); }
  CDetectMotiontpl<unsigned short>* engine16() const { return e16_.get(); }

 private:
  int depth_;
  std::unique_ptr<CDetectMotiontpl<unsigned short>> e16_;
  std::unique_ptr<CDetectMotiontpl<unsigned char>> e8_;
};

}  // namespace orv::stitch
