/*
 * Bitmaps are built through one gate, WithBitmapData, whether the caller supplies the samples or a
 * file or byte buffer is decoded first, and a layout that the pixel loops could not walk is
 * answered with null. Each representation pairs a raw pointer to its samples with a shared owner
 * that keeps them alive, so nothing is copied on the way in. On the way out, RGB reduces the
 * accepted layouts to three bytes a pixel, and RepresentationUsingType hands those rows to the
 * encoder.
 */
#include "platform/appkit/NSBitmapImageRep.h"

#include <cstring>
#include <utility>

#include "platform/imageio/ImageIO.h"

namespace {

// Colour samples of a colour space this layer knows; 0 for any other.
std::int32_t ColourSamples(const std::string& space) {
  if (space == NSCalibratedRGBColorSpace || space == NSDeviceRGBColorSpace) return 3;
  if (space == NSCalibratedWhiteColorSpace || space == NSDeviceWhiteColorSpace) return 1;
  return 0;
}

// Null stands for a missing source, a failed decode and an empty image alike, so callers pass the
// result of opening on unchecked.
std::shared_ptr<NSBitmapImageRep> FromSource(const orv::imageio::ImageSource* source) {
  if (source == nullptr) return nullptr;
  auto image = std::make_shared<orv::imageio::RGBImage>();
  if (!source->CreateImage(*image) || image->width <= 0 || image->height <= 0) return nullptr;
  const bool grey = source->Properties().colorModel == orv::imageio::kColorModelGray;
  if (!grey) {
    std::uint8_t* data = image->pixels.data();
    // The decoded image itself is the owner: its shared pointer keeps the vector behind `data`
    // alive as long as the representation.
    return NSBitmapImageRep::WithBitmapData(data, image, image->width, image->height, 8, 3, false,
                                            NSCalibratedRGBColorSpace, image->width * 3);
  }
  // A grey file decodes with equal samples: one of them is kept.
  auto white = std::make_shared<std::vector<std::uint8_t>>(std::size_t(image->width) *
                                                           std::size_t(image->height));
  // Pixel i begins at byte i * 3 of the packed RGB rows, so pixel 5 is taken from byte 15.
  for (std::size_t i = 0; i < white->size(); ++i) (*white)[i] = image->pixels[i * 3];
  std::uint8_t* data = white->data();
  return NSBitmapImageRep::WithBitmapData(data, white, image->width, image->height, 8, 1, false,
                                          NSCalibratedWhiteColorSpace, image->width);
}

}  // namespace

NSBitmapImageRep::NSBitmapImageRep(std::uint8_t* data, std::shared_ptr<const void> owner,
                                   std::int32_t width, std::int32_t height, std::int32_t samples,
                                   bool hasAlpha, std::string colorSpace, std::int32_t bytesPerRow)
    : fData(data),
      fOwner(std::move(owner)),
      fWidth(width),
      fHeight(height),
      fSamples(samples),
      fHasAlpha(hasAlpha),
      fColorSpace(std::move(colorSpace)),
      fBytesPerRow(bytesPerRow) {}

std::shared_ptr<NSBitmapImageRep> NSBitmapImageRep::WithBitmapData(
    std::uint8_t* data, std::shared_ptr<const void> owner, std::int32_t pixelsWide,
    std::int32_t pixelsHigh, std::int32_t bitsPerSample, std::int32_t samplesPerPixel,
    bool hasAlpha, const std::string& colorSpaceName, std::int32_t bytesPerRow,
    std::int32_t bitsPerPixel) {
  const std::int32_t colour = ColourSamples(colorSpaceName);
  if (data == nullptr || pixelsWide <= 0 || pixelsHigh <= 0 || bitsPerSample != 8) return nullptr;
  // Alpha counts as a sample: white with alpha needs 2 and RGB with alpha 4, while RGB with 3
  // samples and the alpha flag set is refused.
  if (colour == 0 || samplesPerPixel != colour + (hasAlpha ? 1 : 0)) return nullptr;
  if (bitsPerPixel != 0 && bitsPerPixel != samplesPerPixel * 8) return nullptr;
  // Rows may be longer than their pixels, for padding, but not shorter. The product is taken in 64
  // bits because a large width times 4 samples can exceed 32.
  if (bytesPerRow <= 0 || std::int64_t(bytesPerRow) < std::int64_t(pixelsWide) * samplesPerPixel) {
    return nullptr;
  }
  return std::make_shared<NSBitmapImageRep>(data, std::move(owner), pixelsWide, pixelsHigh,
                                            samplesPerPixel, hasAlpha, colorSpaceName, bytesPerRow);
}

std::shared_ptr<NSBitmapImageRep> NSBitmapImageRep::ImageRepWithContentsOfFile(
    const std::string& path) {
  return FromSource(orv::imageio::ImageSource::CreateWithFile(path).get());
}

std::shared_ptr<NSBitmapImageRep> NSBitmapImageRep::ImageRepWithData(const NSData& bytes) {
  return FromSource(orv::imageio::ImageSource::CreateWithData(bytes).get());
}

// For opaque RGB the rows point straight into this representation, which must then outlive them.
// Otherwise they point into `converted`: moving the result carries that buffer along, but a copy's
// `pixels` would still refer to the first result's buffer.
NSBitmapImageRep::RGBRows NSBitmapImageRep::RGB() const {
  RGBRows rows;
  if (fSamples == 3 && !fHasAlpha) {
    rows.pixels = fData;
    rows.bytesPerRow = std::size_t(fBytesPerRow);
    return rows;
  }
  const std::size_t width = std::size_t(fWidth);
  rows.converted.resize(width * 3 * std::size_t(fHeight));
  const std::int32_t colour = fHasAlpha ? fSamples - 1 : fSamples;
  for (std::int32_t y = 0; y < fHeight; ++y) {
    // Each row starts from the stored stride, not from where the last pixel ended, so padding
    // bytes are skipped.
    const std::uint8_t* in = fData + std::size_t(y) * std::size_t(fBytesPerRow);
    std::uint8_t* out = rows.converted.data() + std::size_t(y) * width * 3;
    for (std::size_t x = 0; x < width; ++x, in += fSamples, out += 3) {
      const unsigned alpha = fHasAlpha ? in[fSamples - 1] : 255;
      for (int c = 0; c < 3; ++c) {
        // White has a single colour sample, repeated here for red, green and blue.
        const unsigned value = in[colour == 1 ? 0 : c];
        // Over white: value × alpha + 255 × (1 − alpha), rounded.
        out[c] = std::uint8_t((value * alpha + 255 * (255 - alpha) + 127) / 255);
      }
    }
  }
  rows.pixels = rows.converted.data();
  rows.bytesPerRow = width * 3;
  return rows;
}

std::optional<NSData> NSBitmapImageRep::RepresentationUsingType(NSBitmapImageFileType type,
                                                                double compressionFactor) const {
  const char* uti = nullptr;
  switch (type) {
    case NSJPEGFileType:
      uti = orv::imageio::kTypeJPEG;
      break;
    case NSPNGFileType:
      uti = orv::imageio::kTypePNG;
      break;
    case NSTIFFFileType:
      uti = orv::imageio::kTypeTIFF;
      break;
    case NSBMPFileType:
      uti = orv::imageio::kTypeBMP;
      break;
    case NSGIFFileType:
      return std::nullopt;
  }
  // Reached with null by a type outside the enumerators, which the switch lets through.
  if (uti == nullptr) return std::nullopt;
  const RGBRows rows = RGB();
  // Declared before the destination that is given its address, so it is destroyed after it.
  NSData bytes;
  auto destination = orv::imageio::ImageDestination::CreateWithData(&bytes, uti);
  if (!destination) return std::nullopt;
  orv::imageio::DestinationProperties properties;
  properties.compressionFactor = compressionFactor;
  destination->AddImage(orv::imageio::RGBView{rows.pixels, fWidth, fHeight, rows.bytesPerRow},
                        properties);
  // An encoder that reports success but leaves no bytes counts as a failure too.
  if (!destination->Finalize() || bytes.empty()) return std::nullopt;
  return bytes;
}
