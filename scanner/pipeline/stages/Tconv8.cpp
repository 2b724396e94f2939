/*
 * Brings 16-bit rows to the format chosen with putFormat, keeping the high byte of each sample for
 * the 8-bit layouts. calcMap and postInit derive the output map from the input map and have
 * downstream recalculate. getImage pulls a band from upstream into fLines, and Convert rewrites it
 * row by row into the caller's buffer, with ColourRow and GrayRow laying out the samples. With
 * fPassThrough set, getImage goes straight to the base class.
 */
#include "scanner/pipeline/stages/Tconv8.h"

#include "scanner/pipeline/Geometry.h"

#include <algorithm>
#include <cstring>

namespace {

// Drops the low byte without rounding: 511 becomes 1 and 65535 becomes 255.
std::uint8_t High(std::uint16_t v) { return static_cast<std::uint8_t>(v >> 8); }

// A colour row of `samples` 16-bit samples a pixel (the first three used).
// One switch a row and plain loops inside, which the compiler vectorises.
template <std::int64_t samples>
void ColourRow(const std::uint16_t* in, std::uint8_t* out, std::int32_t width,
               IMAGE_FORMAT format) {
  // The sample count is a template argument, so the step between pixels is a compile-time
  // constant; with 4, the last sample of each pixel is stepped over.
  const std::int64_t w = width;
  switch (format) {
    case kFormatPixMap:
      for (std::int64_t x = 0; x < w; ++x) {
        const std::uint16_t* p = in + x * samples;
        out[4 * x] = 0;
        out[4 * x + 1] = High(p[0]);
        out[4 * x + 2] = High(p[1]);
        out[4 * x + 3] = High(p[2]);
      }
      break;
    case kFormatDIB:
      for (std::int64_t x = 0; x < w; ++x) {
        const std::uint16_t* p = in + x * samples;
        // A DIB stores blue first, so the samples go out in reverse.
        out[3 * x] = High(p[2]);
        out[3 * x + 1] = High(p[1]);
        out[3 * x + 2] = High(p[0]);
      }
      break;
    case kFormat16Bit8:
    case kFormat16Bit10: {
      auto* o = reinterpret_cast<std::uint16_t*>(out);
      const bool reverse = format == kFormat16Bit10;
      for (std::int64_t x = 0; x < w; ++x) {
        const std::uint16_t* p = in + x * samples;
        // These formats keep all 16 bits; only kFormat16Bit10 turns the sample order round.
        for (int c = 0; c < 3; ++c) o[3 * x + c] = p[reverse ? 2 - c : c];
      }
      break;
    }
    default:
      for (std::int64_t x = 0; x < w; ++x) {
        const std::uint16_t* p = in + x * samples;
        for (int c = 0; c < 3; ++c) out[3 * x + c] = High(p[c]);
      }
      break;
  }
}

void GrayRow(const std::uint16_t* in, std::uint8_t* out, std::int32_t width, std::int32_t samples,
             IMAGE_FORMAT format, std::int32_t outBytes) {
  const std::int64_t w = width;
  switch (format) {
    case kFormatPixMap:
      for (std::int64_t x = 0; x < w; ++x) {
        // Gray is inverted here: 65535 becomes 0 and 0 becomes 255. With two samples a pixel, only
        // the first is used.
        out[x] = static_cast<std::uint8_t>(255 - High(in[x * samples]));
      }
      // Pixel-map gray rows are padded white.
      if (outBytes > width) std::memset(out + width, 255, std::size_t(outBytes - width));
      break;
    case kFormat16Bit8:
    case kFormat16Bit10:
      for (std::int64_t x = 0; x < w; ++x) {
        reinterpret_cast<std::uint16_t*>(out)[x] = in[x * samples];
      }
      break;
    default:
      for (std::int64_t x = 0; x < w; ++x) out[x] = High(in[x * samples]);
      break;
  }
}

}  // namespace

Tconv8::Tconv8(cCollabMap* board) : TransformSW(board) {
  fLines = std::make_unique<Tbuffer>(&fInputMap);
}

Tconv8::~Tconv8() = default;

void Tconv8::putFormat(IMAGE_FORMAT format) {
  // calcMap and postInit rebuild fOutputMap from the input, so the format is kept here to be
  // applied again.
  fFormat = format;
  fOutputMap.format(format);
}

void Tconv8::OutputMapFor() {
  if (fFormat == kFormat16Bit8 || fFormat == kFormat16Bit10) {
    const std::int32_t ui = CollabInt(CoGetValue(kIMimageType));
    if (ui == 3 && fInputMap.fSamplesPerPixel == 3) fOutputMap.type(kTypeRGB16);
    if (ui == 2) fOutputMap.type(kTypeGray16);
  }
  fOutputMap.format(fFormat);
}

std::int16_t Tconv8::calcMap() {
  if (fUpstream != nullptr) {
    fInputMap = *fUpstream->getOutputMap();
    fOutputMap = fInputMap;
  }
  OutputMapFor();
  return fDownstream != nullptr ? fDownstream->calcMap() : 0;
}

std::int16_t Tconv8::postInit() {
  fOutputMap = fInputMap;
  OutputMapFor();
  fLineCount = 0;
  // Downstream works from this stage's output map, so it recalculates only once that is settled.
  if (fDownstream != nullptr) fDownstream->calcMap();
  return 0;
}

// Depends on its arguments alone, not on the stage's fields. The input type picks the row routine
// and the format picks the layout of the result; a missing row ends the conversion.
void Tconv8::Convert(const TransformMap& inMap, const Tbuffer& in, const TransformMap& outMap,
                     Tbuffer& out, IMAGE_FORMAT format, std::int32_t lines) {
  const std::int32_t width = inMap.fWidth;
  const std::int32_t inBytes = inMap.fBytesPerRow;
  const std::int32_t outBytes = outMap.fBytesPerRow;
  for (std::int32_t y = 0; y < lines; ++y) {
    const std::uint8_t* source = in.buf8(0, y);
    std::uint8_t* target = out.buf8(0, y);
    if (source == nullptr || target == nullptr) return;
    const auto* samples = reinterpret_cast<const std::uint16_t*>(source);
    switch (inMap.fType) {
      case kTypeRGB16:
      case kTypeRGBI16:
        if (inMap.fType == kTypeRGB16) {
          ColourRow<3>(samples, target, width, format);
        } else {
          ColourRow<4>(samples, target, width, format);
        }
        break;
      case kTypeGray16:
      case kTypeGrayI16:
        GrayRow(samples, target, width, inMap.fType == kTypeGray16 ? 1 : 2, format, outBytes);
        break;
      case kTypeGray4:
      case kTypeGray4Aligned:
      case kTypeIndexed8:
      case kTypeIndexed8Aligned:
        // Rows re-laid at the output's stride, padding not written.
        std::memcpy(target, source, std::size_t(std::min(inBytes, outBytes)));
        break;
      case kTypeLineArt:
      case kTypeThresholded: {
        const std::int32_t used = std::min(inBytes, outBytes);
        switch (format) {
          case kFormatPixMap:
          case kFormat8Bit6:
          case kFormat8Bit7:
          case kFormat16Bit8:
          case kFormat16Bit10:
            std::memcpy(target, source, std::size_t(used));
            // The bits are copied as they are and the rest of the row is zeroed: 30 bytes into a
            // 32-byte row leave two zero bytes. As used never exceeds outBytes, the length cannot
            // go negative.
            std::memset(target + used, 0, std::size_t(outBytes - used));
            break;
          case kFormatDIB:
          case kFormat8Bit:
            std::memcpy(target, source, std::size_t(used));
            break;
          default:
            break;
        }
        break;
      }
      default:
        break;
    }
  }
}

std::int16_t Tconv8::getImage(std::int32_t* count, Tbuffer* out) {
  if (fPassThrough) return TransformSW::getImage(count, out);
  if (count == nullptr || *count < 0 || out == nullptr) return kivra_error::kProgrammer;
  // The buffer is sized before the pull because upstream fills it; *count then holds the lines to
  // convert, which may be fewer than asked for.
  if (*count > 0 && !fLines->resize(*count)) return kivra_error::kOutOfMemory;
  const std::int16_t result = fUpstream != nullptr ? fUpstream->getImage(count, fLines.get()) : 0;
  if (result != 0) return result;
  Convert(fInputMap, *fLines, fOutputMap, *out, fFormat, *count);
  fLineCount += *count;
  fLinesDelivered += *count;
  return 0;
}

std::int16_t Tconv8::getPixel(Tpixel& pixel) {
  const std::int16_t answer = TransformSW::getPixel(pixel);
  // Both colours are cut to 8 bits, so 65535 reads as 255; passing through, or a format outside 3
  // to 10, leaves them alone.
  if (!fPassThrough && (answer == 0 || fInputMap.fFormat == kFormat16Bit) && fFormat >= 3 &&
      fFormat <= 10) {
    for (TpixelValue* v : {&pixel.stored, &pixel.value}) {
      v->red = High(v->red);
      v->green = High(v->green);
      v->blue = High(v->blue);
    }
  }
  return answer;
}

std::int16_t Tconv8::postTerm() {
  // The band buffer is emptied between passes; getImage sizes it again on the next pull.
  fLines->resize(0);
  return 0;
}
