/*
 * Copies each pulled band, line by line, into the subclass's pixel map while its pixels are
 * locked.
 */
#include "scanner/pipeline/stages/TPictDest.h"

#include "scanner/pipeline/Tbuffer.h"

#include <cstring>

std::int16_t TPictDest::postGetImage(std::int32_t* count, Tbuffer* out) {
  const std::int16_t result = TFile::postGetImage(count, out);
  if (result != 0) return result;
  CPictBase* pict = GetDib();
  if (pict == nullptr) return 0;
  pict->LockBits();
  for (std::int32_t i = 0; i < *count; ++i) {
    std::uint8_t* line = fLineCounter < pict->height() ? pict->GetLine(fLineCounter) : nullptr;
    if (line != nullptr) {
      std::memcpy(line, out->buf8(0, i), std::size_t(fOutputMap.fBytesPerRow));
    }
    // Counts on past the map's last row, so surplus lines are dropped.
    ++fLineCounter;
  }
  pict->UnlockBits();
  return 0;
}
