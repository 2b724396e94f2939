/*
 * Gathers lines from upstream in pieces no larger than its own buffer and copies them one after
 * another into the caller's. postInit must size the buffer before a pass, and postTerm empties it
 * while keeping the object for the next one.
 */
#include "scanner/pipeline/stages/ToutpBuf.h"

#include <algorithm>
#include <cstring>

ToutpBuf::ToutpBuf(cCollabMap* board) : TransformSW(board) {
  fLines = std::make_unique<Tbuffer>(&fInputMap);
}

ToutpBuf::~ToutpBuf() = default;

std::int16_t ToutpBuf::postInit() {
  const std::int32_t bytes = std::max(fInputMap.fBytesPerRow, 1);
  // Rows of 5000 bytes give 6 lines; rows of 20000 bytes would give 1 and are raised to 2.
  return fLines->resize(std::max(2, 32768 / bytes)) ? 0 : 2;
}

std::int16_t ToutpBuf::getImage(std::int32_t* count, Tbuffer* out) {
  if (count == nullptr || *count < 0 || out == nullptr) return kivra_error::kProgrammer;
  if (fLines->data() == nullptr) return Transform::getImage(count, out);
  const std::int64_t bytes = fInputMap.fBytesPerRow;
  std::int32_t remaining = *count;
  std::int32_t delivered = 0;
  while (remaining > 0) {
    // A request for 20 lines with a capacity of 6 is pulled as 6, 6, 6 and 2.
    std::int32_t n = std::min(remaining, fLines->capacity());
    preGetImage(&n, fLines.get());
    std::int16_t result = fUpstream != nullptr ? fUpstream->getImage(&n, fLines.get()) : 0;
    if (result == 0) result = postGetImage(&n, fLines.get());
    // On failure, count still reports the lines already copied, but fLinesDelivered does not
    // advance.
    if (result != 0) {
      *count = delivered;
      return result;
    }
    if (n > 0) std::memcpy(out->buf8(0, delivered), fLines->data(), std::size_t(n * bytes));
    delivered += std::max(n, 0);
    // A short piece does not end the request; only an empty one does.
    if (n <= 0 || n == remaining) break;
    remaining -= n;
  }
  *count = delivered;
  fLinesDelivered += delivered;
  return 0;
}

std::int16_t ToutpBuf::postTerm() {
  fLines->resize(0);
  return 0;
}
