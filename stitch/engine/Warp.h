#pragma once
// CWarp: the cylinder projection of a frame before its motion is
// estimated. Focal length max(w, h); nearest-neighbour inverse mapping;
// output pixels whose source falls outside the frame get the maximum
// sample value in every channel.

namespace orv::stitch {

class CWarp {
 public:
  virtual ~CWarp() = default;

  // Writes the projection of src (w x h, channels samples per pixel) into
  // dst, which holds at least w x h pixels, and sets w and h to the
  // projected size (never larger).
  void cylinderwarp(const unsigned char* src, int& w, int& h, unsigned char* dst, int channels);
  void cylinderwarp(const unsigned short* src, int& w, int& h, unsigned short* dst, int channels);

  // The projected size of a w x h frame.
  static void ProjectedSize(int w, int h, int& outW, int& outH);
};

}  // namespace orv::stitch
