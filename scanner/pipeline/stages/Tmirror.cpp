/*
 * Keeps two flags, the user's switch and the adapter's mirroring, and reverses lines only when
 * they differ, since two mirrorings cancel out. Board messages change the flags, and preInit
 * freezes the outcome in fMirroring for the pass. postGetImage then reverses each delivered line
 * in place, and getPixel reflects the coordinate it asks for.
 */
#include "scanner/pipeline/stages/Tmirror.h"

#include "scanner/pipeline/Geometry.h"
#include "scanner/pipeline/Tbuffer.h"

#include <algorithm>
#include <utility>

namespace {

const COLLAB_MSG kHeard[] = {kIMresetOrientation, kIMsavePhotoState, kIMrestorePhotoState,
                             kIMresetPageInfo, kIMdeletePhotoState};

// Swaps nibbles, then bit pairs, then neighbouring bits: 11010000 becomes 00001101, then 00000111,
// then 00001011.
std::uint8_t ReverseBits(std::uint8_t b) {
  b = static_cast<std::uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
  b = static_cast<std::uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
  return static_cast<std::uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

// Moves the bits of `bytes` bytes `shift` (1 ... 7) places towards the
// start, the bits leaving the start entering at the end.
void RotateBitsLeft(std::uint8_t* line, std::int32_t bytes, int shift) {
  // The loop overwrites line[0], whose top bits are still needed for the last byte. With a single
  // byte the loop does not run and the byte rotates on itself.
  const std::uint8_t first = line[0];
  for (std::int32_t i = 0; i + 1 < bytes; ++i) {
    line[i] = static_cast<std::uint8_t>(line[i] << shift | line[i + 1] >> (8 - shift));
  }
  line[bytes - 1] = static_cast<std::uint8_t>(line[bytes - 1] << shift | first >> (8 - shift));
}

}  // namespace

Tmirror::Tmirror(cCollabMap* board) : TransformSW(board) {
  CoPublish(kIMmirrorEffective);
  CoPublish(kIMmirror);
  CoPublish(kIMmirrorToggle);
  for (COLLAB_MSG id : kHeard) CoSubscribe(id);
  CoSubscribeAndUpdate(kIMxpaScanEnabled);
}

Tmirror::~Tmirror() {
  for (COLLAB_MSG id : kHeard) CoCancelSubscription(id);
  CoCancelSubscription(kIMxpaScanEnabled);
  CoUnPublish(kIMmirrorEffective);
  CoUnPublish(kIMmirror);
  CoUnPublish(kIMmirrorToggle);
}

COLLAB_VALUE Tmirror::CoPublisherGetValue(COLLAB_MSG id) {
  if (id == kIMmirrorEffective) return fMirror != fAdapter ? 1 : 0;
  if (id == kIMmirror) return fMirror;
  return 0;
}

void Tmirror::CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) {
  // Any nonzero value counts as 1. Putting the value already held posts nothing, because the
  // toggle message flips the switch and would undo it.
  if (id == kIMmirror && static_cast<std::uint8_t>(value != 0) != fMirror) {
    CoPostMessage(kIMmirrorToggle);
  }
}

void Tmirror::CoReceiveMessage(COLLAB_MSG id) {
  // Saving and restoring carry both flags, so a restored photo also gets back the adapter state it
  // was saved with. A message that Follow reports as handled goes no further.
  const bool photoMessage = fRecords.Follow(
      id, CollabInt(CoGetValue(kIMcurrentPageADFMultiPagePreview)),
      CollabInt(CoGetValue(kIMcurrentPhoto)),
      [this] {
        return Record{fMirror, fAdapter};
      },
      [this](const Record& record) {
        fMirror = record.mirror;
        fAdapter = record.adapter;
        CoPostMessage(kIMmirror);
      });
  if (photoMessage) return;
  switch (id) {
    case kIMmirrorToggle:
      fMirror = fMirror != 0 ? 0 : 1;
      break;
    case kIMresetOrientation:
      fMirror = 0;
      break;
    case kIMxpaScanEnabled: {
      // The adapter counts as mirroring only when it is both enabled and marked as mirrored; the
      // effective value is announced only if this changes.
      const std::uint8_t adapter = CollabInt(CoGetValue(kIMxpaScanEnabled)) != 0 &&
                                           CollabInt(CoGetValue(kIMxpaMirrored)) != 0
                                       ? 1
                                       : 0;
      if (adapter != fAdapter) {
        fAdapter = adapter;
        CoPostMessage(kIMmirrorEffective);
      }
      break;
    }
    default:
      break;
  }
}

std::int16_t Tmirror::preInit() {
  // Taken once per pass, so a switch flipped while lines are being read cannot leave an image half
  // mirrored.
  fMirroring = fMirror != fAdapter;
  return 0;
}

std::int16_t Tmirror::postInit() {
  fLines = 0;
  return 0;
}

void Tmirror::MirrorLine(std::uint8_t* line, const TransformMap& map) {
  const std::int32_t width = map.fWidth;
  if (line == nullptr || width <= 0) return;
  if (map.fType == kTypeLineArt || map.fType == kTypeThresholded) {
    const std::int32_t bytes = (width + 7) / 8;
    std::reverse(line, line + bytes);
    for (std::int32_t i = 0; i < bytes; ++i) line[i] = ReverseBits(line[i]);
    // Reversing whole bytes brings the fill bits to the front. With width 10, two bytes hold 6
    // fill bits, so a shift of 8 - 10 % 8 = 6 puts the last pixel in the top bit again.
    if (width % 8 != 0) RotateBitsLeft(line, bytes, 8 - width % 8);
    return;
  }
  const std::int32_t samples = map.fSamplesPerPixel;
  // Other formats and sample counts leave the line as it is.
  if (map.fFormat != kFormat16Bit || (samples != 3 && samples != 1)) return;
  auto* p = reinterpret_cast<std::uint16_t*>(line);
  // Whole pixels trade places while their samples keep their order; in an odd width the middle
  // pixel stays put.
  for (std::int32_t i = 0, j = width - 1; i < j; ++i, --j) {
    for (std::int32_t c = 0; c < samples; ++c) std::swap(p[i * samples + c], p[j * samples + c]);
  }
}

std::int16_t Tmirror::postGetImage(std::int32_t* count, Tbuffer* out) {
  const std::int16_t result = TransformSW::postGetImage(count, out);
  if (result != 0 || !fMirroring) return result;
  for (std::int32_t y = 0; y < *count; ++y) MirrorLine(out->buf8(0, y), fInputMap);
  fLines += *count;
  return 0;
}

std::int16_t Tmirror::getPixel(Tpixel& pixel) {
  if (!fMirroring || pixel.x < 0) return TransformSW::getPixel(pixel);
  TrectBase draw;
  CoGetValue(kIMdrawRect, &draw);
  const std::int32_t turn = CollabInt(CoGetValue(kIMrotateTo90));
  // At 90 or 270 degrees the draw rectangle's height runs along the x axis.
  const std::int32_t w = turn == 90 || turn == 270 ? draw.Height() : draw.Width();
  const std::int32_t x = pixel.x;
  pixel.x = w - x;
  const std::int16_t result = TransformSW::getPixel(pixel);
  // The caller's pixel gets its own x back, whether or not the lookup succeeded.
  pixel.x = x;
  return result;
}
