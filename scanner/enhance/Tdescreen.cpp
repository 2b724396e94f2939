/*
 * Blurs 16-bit gray or three-sample lines with a 3 x 3 kernel once the switch has been put through
 * the board. postInit reads the switch for the pass, and processLine works on the middle three of
 * its five lines, handing them to one Blur that differs only in the sample count.
 */
#include "scanner/enhance/Tdescreen.h"

#include "scanner/pipeline/CollabMessages.h"

#include <cstring>

Tdescreen::Tdescreen(cCollabMap* board) : Tbuf5(board) { CoPublish(kIMscannerGeomScaled); }

Tdescreen::~Tdescreen() { CoUnPublish(kIMscannerGeomScaled); }

void Tdescreen::CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) {
  if (id == kIMscannerGeomScaled) fEnabled = CollabInt(value) != 0 ? 1 : 0;
}

std::int16_t Tdescreen::postInit() {
  const bool lineArt = fInputMap.fType == kTypeLineArt || fInputMap.fType == kTypeThresholded;
  fPassThrough = fEnabled == 0 || fInputMap.fFormat != kFormat16Bit || lineArt;
  return Tbuf5::postInit();
}

std::int16_t Tdescreen::processLine(std::uint16_t* out, const std::uint16_t*,
                                    const std::uint16_t* l2, const std::uint16_t* l3,
                                    const std::uint16_t* l4, const std::uint16_t*) {
  if (out == nullptr || l3 == nullptr) return 1;
  const int n = fInputMap.fSamplesPerPixel;
  if (l2 == nullptr || l4 == nullptr || fInputMap.fFormat != kFormat16Bit || (n != 1 && n != 3)) {
    std::memcpy(out, l3, std::size_t(fInputMap.fBytesPerRow));
    return 1;
  }
  if (n == 3) {
    descreenColor(out, l2, l3, l4);
  } else {
    descreenGray(out, l2, l3, l4);
  }
  return 1;
}

void Tdescreen::descreenGray(std::uint16_t* out, const std::uint16_t* above,
                             const std::uint16_t* centre, const std::uint16_t* below) {
  Blur(out, above, centre, below, 1);
}

void Tdescreen::descreenColor(std::uint16_t* out, const std::uint16_t* above,
                              const std::uint16_t* centre, const std::uint16_t* below) {
  Blur(out, above, centre, below, 3);
}

void Tdescreen::Blur(std::uint16_t* out, const std::uint16_t* a, const std::uint16_t* c,
                     const std::uint16_t* b, int n) {
  const int width = fInputMap.fWidth;
  std::memcpy(out, c, std::size_t(width) * std::size_t(n) * 2);
  // Neighbours are n samples apart, so each channel is blurred with its own samples.
  for (int at = n; at < (width - 1) * n; ++at) {
    // The weights add up to 16, so the shift by 4 divides by their total and the result cannot
    // exceed 65535. A lone 1600 among zeros leaves 400 in place, 200 beside it and 100 diagonally.
    const std::uint32_t sum = a[at - n] + 2u * a[at] + a[at + n] + 2u * c[at - n] + 4u * c[at] +
                              2u * c[at + n] + b[at - n] + 2u * b[at] + b[at + n];
    out[at] = static_cast<std::uint16_t>(sum >> 4);
  }
}
