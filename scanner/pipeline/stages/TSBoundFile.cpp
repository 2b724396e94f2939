/*
 * Works out a progress step from the image's size and posts a message each time the lines
 * delivered cross a multiple of it.
 */
#include "scanner/pipeline/stages/TSBoundFile.h"

#include <algorithm>

std::int16_t TSBoundFile::postInit() {
  fLines = 0;
  const std::int32_t bytes = std::max(fOutputMap.fBytesPerRow, 1);
  fStep = std::min(fOutputMap.fHeight / 5, 262144 / bytes);
  // 3000 lines of 7500 bytes give min(600, 34) = 34; the floor of 2 keeps small images from a step
  // of zero.
  if (fStep < 3) fStep = 2;
  return 0;
}

std::int16_t TSBoundFile::postGetImage(std::int32_t* count, Tbuffer* out) {
  const std::int16_t result = TFile::postGetImage(count, out);
  // A pull that brings nothing (the one that ends the pass) tells nothing.
  if (result != 0 || fStep == 0 || *count <= 0) return result;
  fLines += *count;
  // With a step of 34, going from 30 to 40 lines posts, since 0 < 1.
  if ((fLines - *count) / fStep < fLines / fStep || fLines == fOutputMap.fHeight) {
    CoPostMessage(kIMpercentDone);
  }
  return 0;
}

IMAGE_FORMAT TSBoundFile::wantsFormat() {
  if (fFormat != kFormat16Bit) return fFormat;
  const bool deep = CollabInt(CoGetValue(kIMscannerBitDepth)) > 8 &&
                    CollabInt(CoGetValue(kIMdeepPixelEnabled)) != 0;
  return deep ? kFormat16Bit10 : kFormatDIB;
}
