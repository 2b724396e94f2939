#pragma once
// CImageIOMxN: the in-memory reader of frames the host already holds. A
// frame is named by its decimal index; readImage lends the frame (never
// copies it) and sizes it as its data format lays it out (padded rows for
// the padded codes). The frames must outlive every read of them.

#include "stitch/engine/ImageIO.h"

#include <vector>

namespace orv::stitch {

class CImageIOMxN : public iImageIO {
 public:
  struct Frame {
    int width = 0;
    int height = 0;
    void* pixels = nullptr;
  };

  CImageIOMxN(int frameCount, int dataFormat, int bitsPerChannel);

  iImageIO* CreateImageIO() override;
  // 0, or -1 when the name is not the index of a frame held.
  int readImage() override;
  int writeImage() override { return -1; }

  // 0, or -1 without a table or for an index outside 0 .. count - 1.
  int setImageBuffer(void* pixels, int width, int height, int index);

  int frameCount() const { return count_; }
  int bitsPerChannel() const { return bitsPerChannel_; }
  int planes() const { return planes_; }

 private:
  int count_;
  int bitsPerChannel_;
  int planes_;
  int pixelBits_;
  int format_;
  std::vector<Frame> frames_;
};

}  // namespace orv::stitch
