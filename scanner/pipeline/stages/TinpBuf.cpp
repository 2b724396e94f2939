/*
 * Serves line requests from a chunk that is refilled from upstream whenever it runs empty.
 * postInit sizes the chunk and decides whether progress is reported, getImage copies rows out
 * through fillBuffer's refills, and postTerm frees the chunk. fNext and fLeft, the next row to
 * hand out and the rows still unread, tie the two reading methods together.
 */
#include "scanner/pipeline/stages/TinpBuf.h"

#include <algorithm>
#include <cstring>

TinpBuf::TinpBuf(cCollabMap* board) : TransformSW(board) {}

TinpBuf::~TinpBuf() = default;

std::int16_t TinpBuf::postInit() {
  fNext = fLeft = 0;
  fTotalRead = 0;
  fProgress = fSwap = fOdd = false;
  const std::int32_t bytesPerRow = std::max(fInputMap.fBytesPerRow, 1);
  // At 6000 bytes a row this gives 262144 / 6000 = 43 lines; if they cannot be had, the loop below
  // tries 21, 10, 5, 2 and 1.
  std::int32_t lines = std::max(kChunkBytes / bytesPerRow, 1);

  const std::int32_t rotation = CollabInt(CoGetValue(kIMrotateTo90));
  const bool straighten = CollabInt(CoGetValue(kIMautoDeskewEnabled)) != 0 ||
                          CollabInt(CoGetValue(kIMautoStraightenEnabled)) != 0;
  const bool report = CollabInt(CoGetValue(kIMcacheValid)) == 0 &&
                      (rotation != 0 || CollabInt(CoGetValue(kIMmultiPhotoEnabled)) != 0 ||
                       CollabInt(CoGetValue(kIMautoCropEnabled)) != 0 ||
                       (straighten && CollabInt(CoGetValue(kIMsmallAngleRotation)) != 0));
  if (report) {
    fOdd = (rotation / 90) % 2 != 0;
    fSwap = fOdd;
    CoPutValue(kIMprogressTotal, fOdd ? fInputMap.fWidth : fInputMap.fHeight);
    fProgress = CollabInt(CoGetValue(kIMisPreview)) == 0;
  }

  fChunk = std::make_unique<Tbuffer>(&fInputMap);
  while (lines > 0 && !fChunk->resize(lines)) lines /= 2;
  if (lines == 0) {
    fChunk.reset();
    return kivra_error::kOutOfMemory;
  }
  return 0;
}

std::int16_t TinpBuf::fillBuffer() {
  std::int32_t lines = fChunk->capacity();
  const std::int16_t result = fUpstream != nullptr ? fUpstream->getImage(&lines, fChunk.get()) : 0;
  if (result != 0) return result;
  // Tested after the read, so a cancel drops the chunk just fetched: fLeft is still 0 and none of
  // its rows go out.
  if (CollabInt(CoGetValue(kIMcancel)) != 0) return kivra_error::kCancelled;
  fNext = 0;
  fLeft = fUpstream != nullptr ? lines : 0;
  if (fProgress) {
    fTotalRead += fLeft;
    std::int64_t shown = fTotalRead;
    // On a quarter turn the total is the input width, so rows are rescaled to it: with 600 x 800
    // input, 400 rows read show as 300.
    if (fSwap && fInputMap.fHeight > 0) shown = shown * fInputMap.fWidth / fInputMap.fHeight;
    CoPutValue(kIMprogressLines, static_cast<COLLAB_VALUE>(shown));
    CoPostMessage(kIMpercentDone);
    if (shown >= CollabInt(CoGetValue(kIMprogressTotal))) {
      if (fOdd) fTotalRead = fInputMap.fWidth;
      fProgress = false;
    }
  }
  return 0;
}

std::int16_t TinpBuf::getImage(std::int32_t* count, Tbuffer* out) {
  if (count == nullptr || *count < 0 || out == nullptr) return kivra_error::kProgrammer;
  if (fChunk != nullptr && *count > fChunk->capacity()) {
    // Buffered rows must go out before the chunk may be bypassed, so the request is cut short
    // while some remain. Once empty, the chunk is dropped and later requests go straight upstream.
    if (fLeft > 0) {
      *count = fChunk->capacity() - fNext;
    } else {
      fChunk.reset();
    }
  }
  if (fChunk == nullptr) {
    const std::int16_t result = fUpstream != nullptr ? fUpstream->getImage(count, out) : 0;
    if (result == 0) fLinesDelivered += *count;
    return result;
  }
  const std::int32_t bytes = fInputMap.fBytesPerRow;
  std::int32_t copied = 0;
  std::int16_t result = 0;
  while (copied < *count) {
    if (fLeft == 0) {
      result = fillBuffer();
      // No error and no rows means the source has ended; count then tells how many rows were
      // copied.
      if (result != 0 || fLeft == 0) break;
    }
    std::memcpy(out->buf8(0, copied), fChunk->buf8(0, fNext), std::size_t(bytes));
    ++fNext;
    --fLeft;
    ++copied;
  }
  *count = copied;
  if (result == 0) fLinesDelivered += copied;
  return result;
}

std::int16_t TinpBuf::postTerm() {
  fChunk.reset();
  fProgress = false;
  return 0;
}
