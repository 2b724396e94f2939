#pragma once
// CCroptpl: trims a finished mosaic by its coverage mask (one byte per
// pixel, 0 empty). AutoCrop peels border lines greedily until the border
// holds no empty pixel and rounds the size down to multiples of 16;
// RemoveEmptyBorder cuts only the fully empty outer lines; Crop cuts a given
// box. All three rewrite image and mask in place, the kept rows packed at
// the start of the buffers, and set w and h to the new size.

namespace orv::stitch {

template <typename T>
class CCroptpl {
 public:
  explicit CCroptpl(int channels) : channels(channels) {}
  virtual ~CCroptpl() = default;

  // rect (may be null) receives {left, right, top, bottom}; crop set cuts
  // image and mask to it. A mask with no covered byte reports {0, -1, 0, -1}
  // and cuts nothing.
  void AutoCrop(T* img, unsigned char* mask, int& w, int& h, int* rect, bool crop);
  // left and top: the empty lines cut above and left (0 for an all-empty
  // mask, which moves nothing). The width kept is a multiple of 4.
  void RemoveEmptyBorder(T* img, unsigned char* mask, int& w, int& h, int& left, int& top);
  // Answers the new row length in samples; mask may be null.
  int Crop(T* img, unsigned char* mask, int& w, int& h, int left, int right, int top, int bottom);

  const int channels;
};

extern template class CCroptpl<unsigned char>;
extern template class CCroptpl<unsigned short>;

}  // namespace orv::stitch
