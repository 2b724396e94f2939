/*
 * Serves frames from a table of borrowed pixel pointers. The host fills the table through
 * setImageBuffer, then names an entry by its index, and readImage publishes that entry through the
 * base class's setters for the caller to pick up. An entry has to be set before it is read.
 */
#include "stitch/engine/ImageIOMxN.h"

#include "stitch/engine/EngineTypes.h"

#include <cerrno>
#include <cstdlib>

namespace orv::stitch {

// planes_ is declared before pixelBits_ in the class, so it is already set when pixelBits_
// multiplies it.
CImageIOMxN::CImageIOMxN(int frameCount, int dataFormat, int bitsPerChannel)
    : count_(frameCount),
      bitsPerChannel_(bitsPerChannel),
      planes_(PlanesOfFormat(dataFormat)),
      pixelBits_(planes_ * bitsPerChannel),
      format_(dataFormat) {
  if (frameCount > 0) frames_.resize(static_cast<std::size_t>(frameCount));
}

iImageIO* CImageIOMxN::CreateImageIO() {
  // The copy gets its own table with the same pixel pointers, so a later setImageBuffer on one
  // does not reach the other.
  auto* copy = new CImageIOMxN(count_, format_, bitsPerChannel_);
  copy->frames_ = frames_;
  return copy;
}

int CImageIOMxN::setImageBuffer(void* pixels, int width, int height, int index) {
  if (frames_.empty() || index < 0 || index >= count_) return kStitchRefused;
  frames_[static_cast<std::size_t>(index)] = Frame{width, height, pixels};
  return kStitchOK;
}

int CImageIOMxN::readImage() {
  const char* name = getFileName();
  char* end = nullptr;
  errno = 0;
  const long index = std::strtol(name, &end, 10);
  // The whole name must be a number: "12" can select entry 12, while "12a" and an empty name are
  // refused.
  if (end == name || *end != '\0' || errno != 0 || index < 0 || index >= count_ || frames_.empty())
    return kStitchRefused;
  const Frame& f = frames_[static_cast<std::size_t>(index)];
  const int bytesPerSample = bitsPerChannel_ / 8;
  const long rowSamples = RowSamplesOfFormat(format_, f.width, planes_);
  // A negative height counts as no rows; cast as it stands it would wrap to a huge unsigned size.
  const std::uint64_t size = static_cast<std::uint64_t>(rowSamples) *
                             static_cast<std::uint64_t>(f.height > 0 ? f.height : 0) *
                             static_cast<std::uint64_t>(bytesPerSample);
  setWidth(f.width);
  setHeight(f.height);
  setData(f.pixels, static_cast<std::uint32_t>(size), 0);
  setDataFormat(format_);
  setColorPlanes(planes_);
  setBitsPerPixel(pixelBits_);
  return kStitchOK;
}

}  // namespace orv::stitch
