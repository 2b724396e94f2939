/*
 * Maps 16-bit samples through tone curves in place, for pulled bands, single pixels and palettes.
 * fChannelMode selects the curves, and fPending says whether bands still need them: preInit sets
 * it, delegateToHW clears it once the curves are folded into the scanner's control, and
 * postGetImage then leaves the band alone. Palettes go forward through the curves in putAnimTable
 * and back through their inverses in getAnimTable. Negotiation therefore has to come after preInit
 * and before the first band.
 */
#include "scanner/pipeline/Tlut.h"

#include "scanner/pipeline/Geometry.h"
#include "scanner/pipeline/Palette.h"
#include "scanner/pipeline/ScanControls.h"
#include "scanner/pipeline/Tbuffer.h"

#include <algorithm>

namespace {

// A curve's entry for a sample, never past the curve's end.
std::uint16_t Map(const Ttonemap& curve, std::uint16_t sample) {
  // A curve of 256 entries maps sample 300 through entry 255. An empty curve would give index -1,
  // so callers test Usable first.
  return curve[std::min<std::int32_t>(sample, curve.size() - 1)];
}

bool Usable(const Ttonemap* curve) { return curve != nullptr && curve->size() > 0; }

// A missing curve counts as no difference, so it cannot by itself keep the stage in software.
bool Differ(const Ttonemap* a, const Ttonemap* b) {
  return a != nullptr && b != nullptr && *a != *b;
}

}  // namespace

Tlut::Tlut(cCollabMap* board) : TransformSW(board) { fPending = 1; }

// Each pointer is deleted separately, so a subclass must give every channel a curve of its own;
// one curve shared by two pointers would be deleted twice.
Tlut::~Tlut() {
  delete fRed;
  delete fGreen;
  delete fBlue;
  delete fMaster;
}

std::int16_t Tlut::preInit() {
  fPending = 1;
  return 0;
}

std::int16_t Tlut::postInit() { return 0; }
std::int16_t Tlut::postTerm() { return 0; }

std::uint16_t* Tlut::Samples(Tbuffer* buffer, std::int32_t lines, std::int64_t* count) const {
  *count = 0;
  if (buffer == nullptr || buffer->data() == nullptr || lines <= 0) return nullptr;
  // The line count is cut to the buffer's capacity. The resulting count is in 16-bit samples over
  // all channels: 2 lines of 600 bytes give 600.
  lines = std::min(lines, buffer->capacity());
  *count = std::int64_t(lines) * fInputMap.fBytesPerRow / 2;
  return reinterpret_cast<std::uint16_t*>(buffer->data());
}

void Tlut::doLut1(Tbuffer* buffer, std::int32_t lines) {
  std::int64_t count = 0;
  std::uint16_t* samples = Samples(buffer, lines, &count);
  if (!Usable(fMaster) || samples == nullptr) return;
  // A full table has an entry for every 16-bit value, so the loop can index it without the clamp
  // in Map.
  if (fMaster->size() >= 65536) {
    const std::uint16_t* table = fMaster->entries();
    for (std::int64_t i = 0; i < count; ++i) samples[i] = table[samples[i]];
  } else {
    for (std::int64_t i = 0; i < count; ++i) samples[i] = Map(*fMaster, samples[i]);
  }
}

void Tlut::doLut3(Tbuffer* buffer, std::int32_t lines) {
  const std::int32_t step = fInputMap.fSamplesPerPixel;
  if (fInputMap.fFormat == kFormat16Bit && step == 1) return doLut1(buffer, lines);
  std::int64_t count = 0;
  std::uint16_t* samples = Samples(buffer, lines, &count);
  // All three curves or none: with one missing, the band stays as it is rather than getting a
  // colour cast.
  if (!Usable(fRed) || !Usable(fGreen) || !Usable(fBlue) || samples == nullptr) return;
  if (fInputMap.fFormat != kFormat16Bit || step <= 2) return;
  // A trailing partial pixel is left alone, and with four samples per pixel the fourth is not
  // mapped. The band is walked as one run, so each row has to hold whole pixels or the channels
  // would shift.
  for (std::int64_t i = 0; i + step <= count; i += step) {
    samples[i] = Map(*fRed, samples[i]);
    samples[i + 1] = Map(*fGreen, samples[i + 1]);
    samples[i + 2] = Map(*fBlue, samples[i + 2]);
  }
}

void Tlut::doLut4(Tbuffer* buffer, std::int32_t lines) {
  const std::int32_t step = fInputMap.fSamplesPerPixel;
  if (fInputMap.fFormat == kFormat16Bit && step == 1) return doLut1(buffer, lines);
  std::int64_t count = 0;
  std::uint16_t* samples = Samples(buffer, lines, &count);
  if (!Usable(fRed) || !Usable(fGreen) || !Usable(fBlue) || !Usable(fMaster) ||
      samples == nullptr) {
    return;
  }
  if (fInputMap.fFormat != kFormat16Bit || step <= 2) return;
  for (std::int64_t i = 0; i + step <= count; i += step) {
    // The order matters, since curves do not commute: if fRed takes 100 to 200 and fMaster takes
    // 200 to 50, the result is 50.
    samples[i] = Map(*fMaster, Map(*fRed, samples[i]));
    samples[i + 1] = Map(*fMaster, Map(*fGreen, samples[i + 1]));
    samples[i + 2] = Map(*fMaster, Map(*fBlue, samples[i + 2]));
  }
}

std::int16_t Tlut::postGetImage(std::int32_t* count, Tbuffer* out) {
  if (out == nullptr || fPending == 0 || fBypass != 0 || count == nullptr) return 0;
  switch (fChannelMode) {
    case 3:
      if (fInputMap.fFormat == kFormat16Bit && fInputMap.fSamplesPerPixel > 2) {
        doLut3(out, *count);
      } else {
        doLut1(out, *count);
      }
      return 0;
    case 4:
      doLut4(out, *count);
      return 0;
    case 1:
      doLut1(out, *count);
      return 0;
    default:
      return kivra_error::kProgrammer;
  }
}

std::int16_t Tlut::getPixel(Tpixel& pixel) {
  const std::int16_t found = Transform::getPixel(pixel);
  if (found == 0 || fBypass != 0) return found;
  TpixelValue& v = pixel.value;
  if (fChannelMode == 1) {
    if (Usable(fMaster)) {
      v.red = Map(*fMaster, v.red);
      v.green = Map(*fMaster, v.green);
      v.blue = Map(*fMaster, v.blue);
    }
  } else if (fInputMap.fSamplesPerPixel == 3 && Usable(fRed) && Usable(fGreen) && Usable(fBlue)) {
    v.red = Map(*fRed, v.red);
    v.green = Map(*fGreen, v.green);
    v.blue = Map(*fBlue, v.blue);
  }
  return found;
}

std::int16_t Tlut::getAnimTable(Tpalette** palette) {
  const std::int16_t result = Transform::getAnimTable(palette);
  if (result != 0 || palette == nullptr || *palette == nullptr) return result;
  Tpalette& p = **palette;
  // In mode 1 the master stands in for all three channels; putAnimTable chooses the same way, so
  // the two directions match.
  Ttonemap* curves[3] = {fChannelMode == 1 ? fMaster : fRed, fChannelMode == 1 ? fMaster : fGreen,
                         fChannelMode == 1 ? fMaster : fBlue};
  std::uint16_t* runs[3] = {p.red, p.green, p.blue};
  // At most 256 entries are touched, even when the palette gives a larger count.
  const int count = std::min<int>(p.count, 256);
  for (int c = 0; c < 3; ++c) {
    if (!Usable(curves[c])) continue;
    for (int i = 0; i < count; ++i) runs[c][i] = curves[c]->inverse(runs[c][i]);
  }
  return 0;
}

std::int16_t Tlut::putAnimTable(Tpalette* palette) {
  // With no stage downstream the palette is left unmapped and the call succeeds.
  if (fDownstream == nullptr) return 0;
  if (palette != nullptr) {
    Ttonemap* curves[3] = {fChannelMode == 1 ? fMaster : fRed, fChannelMode == 1 ? fMaster : fGreen,
                           fChannelMode == 1 ? fMaster : fBlue};
    std::uint16_t* runs[3] = {palette->red, palette->green, palette->blue};
    const int count = std::min<int>(palette->count, 256);
    for (int c = 0; c < 3; ++c) {
      if (!Usable(curves[c])) continue;
      // The caller's palette is changed in place before it is passed on.
      for (int i = 0; i < count; ++i) runs[c][i] = Map(*curves[c], runs[c][i]);
    }
  }
  return fDownstream->putAnimTable(palette);
}

std::int16_t Tlut::delegateToHW(TscanControl* control) {
  auto* lut = dynamic_cast<TlutControl*>(control);
  // Other kinds of control are taken while the curves are pending and passed on once they are not.
  if (lut == nullptr) return fPending != 0 ? kControlTaken : kControlPassedOn;
  if (fPending == 0) return kControlPassedOn;
  fPending = 0;
  const bool deepPixels = CollabInt(CoGetValue(kIMdeepPixelActive)) != 0;
  const std::int32_t depth = CollabInt(CoGetValue(kIMscannerBitDepth));
  bool stay;
  if (fChannelMode != 1) {
    // Per-channel curves stay in software when the scanner has no separate channel maps and red
    // differs from green or blue, or when deep pixels are active at depth 12. Three equal curves
    // at depth 10 are handed over.
    stay = (CollabInt(CoGetValue(kIMhwChannelToneMaps)) == 0 &&
            (Differ(fRed, fGreen) || Differ(fRed, fBlue))) ||
           (deepPixels && depth == 12);
  } else {
    stay = deepPixels && depth == 10 && CollabInt(CoGetValue(kIMhwConvolution)) == 0;
  }
  fPending = stay ? 1 : 0;
  // The pending flag is set again by now, so postGetImage will map the bands itself.
  if (stay) return kNegotiationEnds;
  Ttonemap* controls[3] = {lut->red, lut->green, lut->blue};
  // Channel curves are folded in before the master, the order doLut4 uses. Without the full set of
  // three, only the master is handed over.
  if (fRed != nullptr && fGreen != nullptr && fBlue != nullptr) {
    Ttonemap* mine[3] = {fRed, fGreen, fBlue};
    for (int c = 0; c < 3; ++c) {
      if (controls[c] != nullptr) *controls[c] *= *mine[c];
    }
  }
  if (fMaster != nullptr) {
    for (Ttonemap* curve : controls) {
      if (curve != nullptr) *curve *= *fMaster;
    }
  }
  return kControlPassedOn;
}

// The compressed transfer carries the curve folded here and the
// decompression stage undoes it through its inverse: a master curve that
// turns back on itself (a clip mark, say) has no inverse, so it stays out
// and is applied to the decoded samples alone.
std::int16_t Tlut::compressionSpecs(TcompressionControl* control) {
  if (control == nullptr || control->curve == nullptr) return kNegotiationEnds;
  if (fChannelMode == 1 && fMaster != nullptr && fMaster->testMonotonic()) {
    *control->curve *= *fMaster;
  }
  // The control travels on even when no curve was folded in.
  return kControlPassedOn;
}
