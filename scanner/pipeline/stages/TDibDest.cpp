/*
 * Copies the lines the base class has pulled to consecutive rows of the DIB, going on where the
 * previous call stopped.
 */
#include "scanner/pipeline/stages/TDibDest.h"

#include "scanner/pipeline/Tbuffer.h"

#include <cstring>

std::int16_t TDibDest::postGetImage(std::int32_t* count, Tbuffer* out) {
  const std::int16_t result = TFile::postGetImage(count, out);
  if (result != 0) return result;
  CDibBase* dib = GetDib();
  for (std::int32_t i = 0; i < *count; ++i) {
    std::uint8_t* line = dib != nullptr ? dib->GetLine(fLineCounter) : nullptr;
    if (line != nullptr) {
      std::memcpy(line, out->buf8(0, i), std::size_t(fOutputMap.fBytesPerRow));
    }
    // Counts lines without a row too, so later ones keep their place.
    ++fLineCounter;
  }
  return 0;
}
