// A picture file read back through the converter's own reader (the
// application's graphics importer) into the tests' decoded form.
#pragma once

#include <string>

#include "scanner/bundles/converter/Picture.h"
#include "tests/support/ConverterTestSupport.h"

namespace converter_test {

// Checks and strips the zeroed header, has ReadPicture parse the rest, then copies the result
// field by field; a failure returns early with only the error set, so check that before the
// pixels.
inline Decoded DecodedPicture(const std::string& file) {
  Decoded d;
  // A file of zeros alone gives npos and passes here; a first nonzero byte at 511 fails, one at
  // 513 passes.
  if (file.size() < orv::converter::kPictFileHeader ||
      file.find_first_not_of('\0') < orv::converter::kPictFileHeader) {
    d.error = "no 512-byte header of zeros";
    return d;
  }
  orv::converter::PictImage image;
  if (!orv::converter::ReadPicture(
          reinterpret_cast<const std::uint8_t*>(file.data()) + orv::converter::kPictFileHeader,
          file.size() - orv::converter::kPictFileHeader, &image)) {
    d.error = "not a picture";
    return d;
  }
  d.width = image.width;
  d.height = image.height;
  d.channels = image.channels;
  d.bits = image.bits;
  // Copied by iterators, so each sample converts to the element type of Decoded.
  d.samples.assign(image.samples.begin(), image.samples.end());
  d.xResolution = image.xDpi;
  d.yResolution = image.yDpi;
  d.unit = "inch";
  return d;
}

inline Decoded ReadPict(const std::string& path) { return DecodedPicture(ReadFile(path)); }

}  // namespace converter_test
