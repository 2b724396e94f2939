#pragma once
// CCrop: the depth-neutral face of the auto-crop, holding one CCroptpl
// (unsigned short for 16 bits per sample, unsigned char otherwise).

#include <memory>

namespace orv::stitch {

template <typename T>
class CCroptpl;

class CCrop {
 public:
  CCrop(int channels, int bitsPerSample);
  virtual ~CCrop();

  void AutoCrop(void* img, unsigned char* mask, int& w, int& h, int* rect, bool crop);
  void RemoveEmptyBorder(void* img, unsigned char* mask, int& w, int& h, int& left, int& top);
  int Crop(void* img, unsigned char* mask, int& w, int& h, int left, int right, int top,
           int bottom);

 private:
  std::unique_ptr<CCroptpl<unsigned short>> e16_;
  std::unique_ptr<CCroptpl<unsigned char>> e8_;
};

}  // namespace orv::stitch
