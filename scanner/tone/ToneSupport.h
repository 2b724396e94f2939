#pragma once
// What the tone stages share: allocation through the memory gate, the
// checks on their input map, 16.16 reads of the board.

#include "scanner/pipeline/Collab.h"
#include "scanner/pipeline/TransformMap.h"
#include "scanner/pipeline/Ttonemap.h"

#include <cstdint>
#include <memory>

namespace orv::tone {

// A new curve of n entries, or none when memory is refused.
std::unique_ptr<Ttonemap> NewCurve(std::int32_t n, GAMMA_FORMULA kind);
// The same for a stage's raw curve slot (Tlut's curves are owned raw).
Ttonemap* NewRawCurve(std::int32_t n, GAMMA_FORMULA kind);

// The identity stretched from `start` ... the top onto the whole range; a
// start at or beyond the top maps every input to 0.
void StretchFrom(Ttonemap& curve, std::int32_t start);

// One-bit line art (image types 24 and 26).
inline bool IsLineArt(const TransformMap& map) {
  return map.fType == kTypeLineArt || map.fType == kTypeThresholded;
}
// 16-bit samples, three to a pixel.
inline bool Is16BitRGB(const TransformMap& map) {
  return map.fFormat == kFormat16Bit && map.fSamplesPerPixel == 3;
}

// A 16.16 board value as a double.
inline double ReadFix(cCollaborator& who, COLLAB_MSG id) { return who.CoGetDouble(id); }
inline std::int32_t ReadInt(cCollaborator& who, COLLAB_MSG id) {
  return CollabInt(who.CoGetValue(id));
}

}  // namespace orv::tone
