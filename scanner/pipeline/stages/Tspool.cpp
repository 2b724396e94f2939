/*
 * Passes lines through on a first pass while copying them into one buffer, then serves later
 * passes from that buffer. With fSwitch on, init either starts a recording or, when data is
 * already held, reads the stored map back for a replay. Both offsets count from the buffer's
 * start, header included; getImage moves the write offset while recording and the read offset
 * while replaying. term runs postTerm, which ends the recording and so lets the next init replay
 * and getPixel answer.
 */
#include "scanner/pipeline/stages/Tspool.h"

#include "scanner/pipeline/Geometry.h"

#include <algorithm>
#include <cstring>

Tspool::Tspool(cCollabMap* board) : TransformSW(board) {
  fSpool = std::make_unique<Tbuffer>(&fInputMap);
  CoPublish(kIMdropCachedPreview);
  CoPublish(kIMspoolEnabled);
}

Tspool::~Tspool() {
  CoUnPublish(kIMdropCachedPreview);
  CoUnPublish(kIMspoolEnabled);
}

COLLAB_VALUE Tspool::CoPublisherGetValue(COLLAB_MSG id) {
  return id == kIMspoolEnabled ? fSwitch : 0;
}

void Tspool::CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) {
  if (id == kIMdropCachedPreview && value != 0) {
    Reset();
  } else if (id == kIMspoolEnabled) {
    // Putting the value it already has discards the recording too.
    fSwitch = static_cast<std::uint8_t>(value);
    Reset();
  }
}

void Tspool::CoReceiveMessage(COLLAB_MSG id) {
  if (id == kIMdropCachedPreview) Reset();
}

void Tspool::Reset() {
  fRecording = 0;
  fLinesDelivered = 0;
  if (fSpool != nullptr) fSpool->resize(0);
  fWriteOffset = fReadOffset = fCapacity = 0;
}

std::int16_t Tspool::init() {
  fLinesDelivered = 0;
  fReadOffset = 0;
  if (fSwitch != 0 && !HasData()) {
    const std::int16_t result = Transform::init();
    if (result != 0) return result;
    if (!fSpool->resize(std::max(fOutputMap.fHeight, 0), kHeader)) return kivra_error::kOutOfMemory;
    // In bytes, header included: 100 rows of 3000 bytes give 300096.
    fCapacity = std::int64_t(fSpool->capacity()) * fInputMap.fBytesPerRow + kHeader;
    fRecording = 1;
    fWriteOffset = fReadOffset = 0;
  }
  if (fRecording != 0) {
    if (!HasData()) return kivra_error::kOutOfMemory;
    fOutputMap.WriteStoredForm(fSpool->data());
    fWriteOffset += kHeader;
  } else if (HasData()) {
    // Upstream is not initialised for a replay, so the output map has to come from the recording
    // itself.
    fOutputMap = TransformMap::ReadStoredForm(fSpool->data());
    fReadOffset += kHeader;
  }
  return fSwitch != 0 ? 0 : Transform::init();
}

std::int16_t Tspool::getImage(std::int32_t* count, Tbuffer* out) {
  if (!HasData() || fSwitch == 0) return Transform::getImage(count, out);
  if (count == nullptr || *count < 0 || out == nullptr) return kivra_error::kProgrammer;
  const std::int64_t bytesPerRow = fOutputMap.fBytesPerRow;
  if (fRecording != 0) {
    const std::int16_t result = Transform::getImage(count, out);
    // An error or an empty delivery ends the recording; the lines written so far stay.
    if (result != 0 || *count == 0) {
      fRecording = 0;
      return result;
    }
    if (fWriteOffset != 0) {
      // Lines past the capacity still reach the caller but are not stored.
      const std::int64_t bytes = std::min(*count * bytesPerRow, fCapacity - fWriteOffset);
      if (bytes > 0) std::memcpy(fSpool->data() + fWriteOffset, out->data(), std::size_t(bytes));
      fWriteOffset += std::max<std::int64_t>(bytes, 0);
    }
    return result;
  }
  std::int32_t n = *count;
  // With 100 lines, 90 delivered and 16 asked for, 106 exceeds 99 and n becomes 10.
  if (fLinesDelivered + n > fOutputMap.fHeight - 1) n = fOutputMap.fHeight - fLinesDelivered;
  if (n <= 0 || bytesPerRow <= 0) {
    *count = 0;
    return 0;
  }
  // Only recorded bytes can be replayed, so a recording that ended early yields fewer lines and
  // then 0.
  const std::int64_t bytes = std::min(n * bytesPerRow, fWriteOffset - fReadOffset);
  if (bytes > 0) std::memcpy(out->data(), fSpool->data() + fReadOffset, std::size_t(bytes));
  fReadOffset += std::max<std::int64_t>(bytes, 0);
  *count = static_cast<std::int32_t>(std::max<std::int64_t>(bytes, 0) / bytesPerRow);
  fLinesDelivered += *count;
  return 0;
}

std::int16_t Tspool::term() {
  const std::int16_t before = preTerm();
  const bool refresh = !HasData() || fSwitch == 0;
  std::int16_t upstream = 0;
  if (fUpstream != nullptr) {
    // Upstream is terminated in either branch, but while a recording is held its result is ignored
    // and the stored map stays in force.
    if (before != 0 || !refresh) {
      fUpstream->term();
    } else {
      upstream = fUpstream->term();
      fInputMap = *fUpstream->getOutputMap();
      if (fInputMap.fHeight != fOutputMap.fHeight) fOutputMap.height(fInputMap.fHeight);
    }
  }
  const std::int16_t after = postTerm();
  return before != 0 ? before : upstream != 0 ? upstream : after;
}

std::int16_t Tspool::delegateToHW(TscanControl*) {
  return fSwitch != 0 ? kNegotiationEnds : kControlPassedOn;
}

std::int16_t Tspool::calcMap() { return Transform::calcMap(); }

std::int16_t ReadSpooledPixel(const std::uint8_t* lines, const TransformMap& map, Tpixel& pixel) {
  // Widened to 64 bits before multiplying, so a large recording does not overflow. With 3000 bytes
  // a row and 3 a pixel, y = 2 and x = 10 land at byte 6030.
  const std::uint8_t* at =
      lines + std::int64_t(pixel.y) * map.fBytesPerRow + std::int64_t(pixel.x) * map.fBytesPerPixel;
  std::uint16_t v[3] = {};
  switch (map.fType) {
    case kTypeRGB8:
    case kTypeRGB8Compressed:
      v[0] = at[0], v[1] = at[1], v[2] = at[2];
      break;
    case kTypeRGB10:
    case kTypeRGB12:
    case kTypeRGB16:
      // Samples of 10, 12 and 16 bits are read as 16-bit words and left unscaled; memcpy asks no
      // alignment of `at`.
      std::memcpy(v, at, sizeof v);
      break;
    case kTypeGray8:
    case kTypeGray8Compressed:
      v[0] = v[1] = v[2] = at[0];
      break;
    case kTypeGray10:
    case kTypeGray12:
    case kTypeGray16:
      std::memcpy(v, at, 2);
      v[1] = v[2] = v[0];
      break;
    default:
      return 0;
  }
  pixel.stored.red = v[0];
  pixel.stored.green = v[1];
  pixel.stored.blue = v[2];
  pixel.value = pixel.stored;
  return 1;
}

std::int16_t Tspool::getPixel(Tpixel& pixel) {
  // Refused while recording, when the wanted row may not have been written yet.
  if (fRecording != 0 || !HasData() || pixel.x < 0 || pixel.x >= fOutputMap.fWidth || pixel.y < 0 ||
      pixel.y >= fOutputMap.fHeight) {
    return 0;
  }
  return ReadSpooledPixel(fSpool->data() + kHeader, fOutputMap, pixel);
}

std::int16_t Tspool::postTerm() {
  fRecording = 0;
  return 0;
}
