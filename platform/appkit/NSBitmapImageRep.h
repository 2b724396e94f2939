#pragma once
// Bitmap image representations: pixels in one plane of meshed samples, 8
// bits each, with their size, layout and colour space. A representation
// made over pixels it does not own (initWithBitmapDataPlanes:…) holds their
// owner, so the pixels live as long as it does; one read from a file or
// from bytes owns its pixels. Files are read and written through
// platform/imageio (JPEG, PNG, TIFF, BMP), the stored orientation kept.
// Not bound to a thread: one thread at a time.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/NSGeometry.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/PlistValue.h"

inline constexpr char NSCalibratedRGBColorSpace[] = "NSCalibratedRGBColorSpace";
inline constexpr char NSDeviceRGBColorSpace[] = "NSDeviceRGBColorSpace";
inline constexpr char NSCalibratedWhiteColorSpace[] = "NSCalibratedWhiteColorSpace";
inline constexpr char NSDeviceWhiteColorSpace[] = "NSDeviceWhiteColorSpace";

enum NSBitmapImageFileType : int {
  NSTIFFFileType = 0,
  NSBMPFileType = 1,
  NSGIFFileType = 2,
  NSJPEGFileType = 3,
  NSPNGFileType = 4,
};

class NSBitmapImageRep : public NSObject {
 public:
  // initWithBitmapDataPlanes:pixelsWide:pixelsHigh:bitsPerSample:
  // samplesPerPixel:hasAlpha:isPlanar:NO colorSpaceName:bytesPerRow:
  // bitsPerPixel: over `data`, which `owner` keeps (no copy). Null unless
  // the size is positive, the samples are 8 bits, 1 to 4 a pixel (the last
  // one alpha when `hasAlpha`), `bitsPerPixel` is 0 or their bits, a row of
  // `bytesPerRow` holds its pixels, and the colour space is one of the four
  // above with as many colour samples (RGB 3, white 1).
  static std::shared_ptr<NSBitmapImageRep> WithBitmapData(
      std::uint8_t* data, std::shared_ptr<const void> owner, std::int32_t pixelsWide,
      std::int32_t pixelsHigh, std::int32_t bitsPerSample, std::int32_t samplesPerPixel,
      bool hasAlpha, const std::string& colorSpaceName, std::int32_t bytesPerRow,
      std::int32_t bitsPerPixel = 0);
  // imageRepWithContentsOfFile: / imageRepWithData: the first image, as
  // stored (no orientation applied): a grey file in calibrated white, one
  // sample a pixel; any other in calibrated RGB, three. Null when nothing
  // there decodes.
  static std::shared_ptr<NSBitmapImageRep> ImageRepWithContentsOfFile(const std::string& path);
  static std::shared_ptr<NSBitmapImageRep> ImageRepWithData(const NSData& bytes);

  std::string ClassName() const override { return "NSBitmapImageRep"; }
  std::int32_t PixelsWide() const { return fWidth; }
  std::int32_t PixelsHigh() const { return fHeight; }
  // The size in points: one a pixel.
  NSSize Size() const { return NSSize{double(fWidth), double(fHeight)}; }
  std::int32_t BitsPerSample() const { return 8; }
  std::int32_t SamplesPerPixel() const { return fSamples; }
  std::int32_t BitsPerPixel() const { return fSamples * 8; }
  std::int32_t BytesPerRow() const { return fBytesPerRow; }
  bool HasAlpha() const { return fHasAlpha; }
  bool IsPlanar() const { return false; }
  const std::string& ColorSpaceName() const { return fColorSpace; }
  // The first row's first sample; rows top to bottom.
  std::uint8_t* BitmapData() const { return fData; }

  // representationUsingType:properties: with NSImageCompressionFactor
  // `compressionFactor` (JPEG only; 0 to 1): the file's bytes, JPEG, PNG,
  // TIFF or BMP; nullopt for GIF or when encoding fails. Alpha is laid
  // over white, white samples written as grey RGB.
  std::optional<NSData> RepresentationUsingType(NSBitmapImageFileType type,
                                                double compressionFactor = 1.0) const;
  // The pixels as 8-bit RGB rows top to bottom, without a copy when they
  // are RGB already (the result then points into this representation).
  struct RGBRows {
    const std::uint8_t* pixels = nullptr;
    std::size_t bytesPerRow = 0;
    std::vector<std::uint8_t> converted;  // the rows when they had to be made
  };
  RGBRows RGB() const;

  NSBitmapImageRep(std::uint8_t* data, std::shared_ptr<const void> owner, std::int32_t width,
                   std::int32_t height, std::int32_t samples, bool hasAlpha, std::string colorSpace,
                   std::int32_t bytesPerRow);

 private:
  std::uint8_t* fData;
  std::shared_ptr<const void> fOwner;
  std::int32_t fWidth, fHeight, fSamples;
  bool fHasAlpha;
  std::string fColorSpace;
  std::int32_t fBytesPerRow;
};
