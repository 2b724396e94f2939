/*
 * Picks an engine by sample depth once, at construction, and passes each later call to whichever
 * pointer is set, casting img to that engine's sample type. The caller's pixels must have the
 * depth given to the constructor, as a void* carries nothing to check it by.
 */
#include "stitch/engine/Crop.h"

#include "stitch/engine/Croptpl.h"

namespace orv::stitch {

CCrop::CCrop(int channels, int bitsPerSample) {
  if (bitsPerSample == 16)
    e16_ = std::make_unique<CCroptpl<unsigned short>>(channels);
  else
    e8_ = std::make_unique<CCroptpl<unsigned char>>(channels);
}

// Defined here, where Croptpl.h makes CCroptpl complete: unique_ptr cannot delete a type that is
// only forward-declared.
CCrop::~CCrop() = default;

void CCrop::AutoCrop(void* img, unsigned char* mask, int& w, int& h, int* rect, bool crop) {
  if (e16_) e16_->AutoCrop(static_cast<unsigned short*>(img), mask, w, h, rect, crop);
  if (e8_) e8_->AutoCrop(static_cast<unsigned char*>(img), mask, w, h, rect, crop);
}

void CCrop::RemoveEmptyBorder(void* img, unsigned char* mask, int& w, int& h, int& left, int& top) {
  if (e16_) e16_->RemoveEmptyBorder(static_cast<unsigned short*>(img), mask, w, h, left, top);
  if (e8_) e8_->RemoveEmptyBorder(static_cast<unsigned char*>(img), mask, w, h, left, top);
}

int CCrop::Crop(void* img, unsigned char* mask, int& w, int& h, int left, int right, int top,
                int bottom) {
  if (e16_)
    return e16_->Crop(static_cast<unsigned short*>(img), mask, w, h, left, right, top, bottom);
  if (e8_) return e8_->Crop(static_cast<unsigned char*>(img), mask, w, h, left, right, top, bottom);
  return 0;
}

}  // namespace orv::stitch
