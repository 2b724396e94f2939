/*
 * Shades the pixels outside the selection rectangle in place as each block of lines arrives.
 * SetLevels fills one curve for 16-bit samples and one for palette colours, both chosen by
 * kIMxpaScanEnabled; messages keep that setting and the rectangle current. postInit fetches the
 * tables ShadeIndex looks through and clears the line counter by which postGetImage places each
 * block against the rectangle. postTerm drops those tables again.
 */
#include "scanner/pipeline/stages/TselGray.h"

#include "scanner/pipeline/ScanControls.h"
#include "scanner/pipeline/Tbuffer.h"

#include <new>

TselGray::TselGray(cCollabMap* board) : Tlut(board) {
  // The 16-bit curve has to exist before SetLevels runs, which skips it when null; postInit then
  // reports a failed allocation.
  fMaster = new (std::nothrow) Ttonemap(65536, kGammaFormulaPlain);
  CoSubscribeAndUpdate(kIMxpaScanEnabled);
  SetLevels();
  CoSubscribe(kIMwindowSelectionRect);
  CoSubscribe(kIMphotoStateRestored);
  CoSubscribe(kIMpaletteChanged);
}

TselGray::~TselGray() {
  for (COLLAB_MSG id :
       {kIMxpaScanEnabled, kIMwindowSelectionRect, kIMphotoStateRestored, kIMpaletteChanged}) {
    CoCancelSubscription(id);
  }
}

COLLAB_VALUE TselGray::CoPublisherGetValue(COLLAB_MSG) { return 0; }
void TselGray::CoPublisherPutValue(COLLAB_MSG, COLLAB_VALUE) {}

void TselGray::SetLevels() {
  const bool adapter = CollabInt(CoGetValue(kIMxpaScanEnabled)) != 0;
  const std::int32_t level16 = adapter ? 1600 : 0;
  const std::int32_t level8 = adapter ? 10 : 125;
  // Both levels start at -1, so the first call finds a difference and later calls refill only
  // after a change. With level 1600, sample 1000 is entered as (1000 + 1600) >> 1 = 1300.
  if (level16 != fLevel16 && fMaster != nullptr && fMaster->size() == 65536) {
    fLevel16 = level16;
    for (std::int32_t i = 0; i < 65536; ++i) fMaster->interpolate(i, (i + level16) >> 1, i, 0, 0);
  }
  // With level 125 the byte 200 becomes 325 >> 1 = 162; with level 10 it becomes 105.
  if (level8 != fLevel8) {
    fLevel8 = level8;
    for (std::int32_t i = 0; i < 256; ++i)
      fCurve8[std::size_t(i)] = std::uint16_t((i + level8) >> 1);
  }
}

void TselGray::CoReceiveMessage(COLLAB_MSG id) {
  switch (id) {
    case kIMwindowSelectionRect:
    case kIMphotoStateRestored:
      CoGetValue(kIMwindowSelectionRect, &fSelection);
      // An empty rectangle turns shading off instead of putting the whole image outside.
      fActive = fSelection.Height() > 0 && fSelection.Width() > 0;
      break;
    case kIMxpaScanEnabled:
      SetLevels();
      break;
    default:
      break;
  }
}

std::int16_t TselGray::getAnimTable(Tpalette** palette) { return Transform::getAnimTable(palette); }
std::int16_t TselGray::putAnimTable(Tpalette* palette) { return Transform::putAnimTable(palette); }

std::int16_t TselGray::compressionSpecs(TcompressionControl* control) {
  return control == nullptr || control->curve == nullptr ? kNegotiationEnds : kControlPassedOn;
}

std::int16_t TselGray::postInit() {
  fLines = 0;
  if (fMaster == nullptr || fMaster->size() != 65536) return kivra_error::kOutOfMemory;
  fPalette.reset(new (std::nothrow) ThtPalette());
  fByIndex.reset(new (std::nothrow) ThtPalette());
  if (fPalette == nullptr || fByIndex == nullptr) return kivra_error::kOutOfMemory;
  CoGetValue(kIMdisplayPalette, fPalette.get());
  CoGetValue(kIMpaletteByIndex, fByIndex.get());
  // Held by plain pointer and not freed here; without a table ShadeIndex returns its input, so
  // palette pixels stay as they are.
  fInverse = CollabRecord<std::uint8_t>(CoGetValue(kIMinverseColorTable));
  return 0;
}

std::uint8_t TselGray::ShadeIndex(std::uint8_t index) const {
  if (fInverse == nullptr || fByIndex == nullptr) return index;
  const ThtPaletteEntry& e = fByIndex->entries[index];
  const std::uint32_t red = fCurve8[std::size_t(e.red & 0xFF)];
  const std::uint32_t green = fCurve8[std::size_t(e.green & 0xFF)];
  const std::uint32_t blue = fCurve8[std::size_t(e.blue & 0xFF)];
  // The table is addressed by the top four bits of red, green and blue: a shaded 162 in each gives
  // 2560 + 160 + 10 = 2730.
  return fInverse[(red & 0xF0) * 16 + (green & 0xF0) + blue / 16];
}

std::int16_t TselGray::postGetImage(std::int32_t* count, Tbuffer* out) {
  const std::int16_t result = TransformSW::postGetImage(count, out);
  if (result != 0 || !fActive) return result;
  const TrectBase& r = fSelection;
  const std::int32_t width = fInputMap.fWidth;
  const Ttonemap& curve = *fMaster;
  for (std::int32_t i = 0; i < *count; ++i, ++fLines) {
    // Right and bottom are exclusive: with left 10 and right 20, columns 10 to 19 keep their
    // values. fLines runs on across calls, so it is a line of the image, not of the block.
    const bool lineOutside = fLines < r.top || fLines >= r.bottom;
    auto outside = [&](std::int32_t x) { return lineOutside || x < r.left || x >= r.right; };
    std::uint8_t* bytes = out->buf8(0, i);
    auto* samples = reinterpret_cast<std::uint16_t*>(bytes);
    switch (fInputMap.fType) {
      case kTypeRGB16:
        for (std::int32_t x = 0; x < width; ++x) {
          if (!outside(x)) continue;
          for (int c = 0; c < 3; ++c) samples[3 * x + c] = curve[samples[3 * x + c]];
        }
        break;
      case kTypeGray16:
        for (std::int32_t x = 0; x < width; ++x) {
          if (outside(x)) samples[x] = curve[samples[x]];
        }
        break;
      case kTypeGray4:
      case kTypeGray4Aligned:
        for (std::int32_t x = 0; x < width; ++x) {
          if (!outside(x)) continue;
          // Two pixels share a byte, the even column in the high half: x = 4 and x = 5 both use
          // byte 2, and the neighbour's half must survive.
          std::uint8_t& b = bytes[x / 2];
          if (x % 2 == 0) {
            b = static_cast<std::uint8_t>((ShadeIndex(b >> 4) & 0x0F) << 4 | (b & 0x0F));
          } else {
            b = static_cast<std::uint8_t>((b & 0xF0) | (ShadeIndex(b & 0x0F) & 0x0F));
          }
        }
        break;
      case kTypeIndexed8:
      case kTypeIndexed8Aligned:
        // Every outside pixel becomes the index of its shaded colour, the
        // one-bit display kinds of the user's type included.
        for (std::int32_t x = 0; x < width; ++x) {
          if (outside(x)) bytes[x] = ShadeIndex(bytes[x]);
        }
        break;
      default:
        break;
    }
  }
  return 0;
}

std::int16_t TselGray::postTerm() {
  fPalette.reset();
  fByIndex.reset();
  fInverse = nullptr;
  fLines = 0;
  return 0;
}
