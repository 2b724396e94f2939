#pragma once
// Raster formats: how the pixels of a band are laid out (colour, black K
// and padding X components and their bits), the numbers that identify them
// and what counts as white.  An input format is named by its pixel format
// (the layout of the CUPS raster); an output format by its raster data
// format (the planes the printer wants), and it converts input bands into
// its planes.
//
// Formats are shared objects: whoever receives one from a creator, the
// factory or Clone owns one reference and releases it.  Counts are atomic.

#include <cstdint>
#include <vector>

#include "driver/raster/formats/ARasterBand.h"
#include "driver/raster/formats/ARasterInfo.h"
#include "platform/orvutils/AOrvString.h"

enum : std::uint32_t {
  kPixelFormatGray1 = 1,
  kPixelFormatGray8 = 2,
  kPixelFormatRGB16 = 4,
  kPixelFormatRGB24 = 8,
  kPixelFormatXRGB32 = 16,
  kPixelFormatRGBX32 = 32,
  kPixelFormatRGBX32SepGray8 = 64,
  kPixelFormatCMYK32 = 128,
  kPixelFormatRGB48 = 256,
  kPixelFormatRGBX64SepGray16 = 512,
  kPixelFormatAny = 0xff00,
};

class IRasterFormat {
 public:
  enum RasterDataFormat {
    kRasterDataRGB24K8 = 0,
    kRasterDataRGB24K1 = 1,
    kRasterDataXRGB32K1 = 2,
    kRasterDataK8 = 3,
    kRasterDataRGB24AltK8 = 4,
    kRasterDataK2 = 5,
    kRasterDataK1 = 6,
    kRasterDataRGB24 = 7,
    kRasterDataXRGB32 = 8,
    kRasterDataRGB48 = 9,
    kRasterDataUnspecified = 10,
  };

  virtual bool HasColor() const = 0;
  virtual bool HasK() const = 0;
  virtual bool HasX() const = 0;
  virtual bool IsGray() const = 0;
  virtual std::uint32_t GetColorBitsPerPixel() const = 0;
  virtual std::uint32_t GetColorBitsPerComponent() const = 0;
  virtual std::uint32_t GetColorComponents() const = 0;
  virtual std::uint32_t GetKBitsPerPixel() const = 0;
  virtual unsigned char GetWhiteFillerForColor() const = 0;
  virtual unsigned char GetWhiteFillerForK() const = 0;
  virtual void GetDescription(com_orv_cups_tessel1_util_1_0::AOrvString& description) const = 0;
  virtual const com_orv_cups_tessel1_util_1_0::AOrvString& GetRasterFormatType() const = 0;
  // Converts one input band into this format's planes: `views` are the
  // printable parts (index 0 K, 1 colour), `storage` the padded bands behind
  // them, `infos` their geometries (K first).  Returns the rows consumed.
  virtual unsigned ConvertRasterFromFormat(const IRasterFormat& input, const ARasterBand& band,
                                           std::vector<ARasterBand>& views,
                                           std::vector<ARasterBand>& storage,
                                           const std::vector<ARasterInfo>& infos) const = 0;
  virtual bool RequiresBlackExtraction() const = 0;
  virtual bool RequiresReducingKChannel() const = 0;
  virtual std::uint32_t GetPixelFormat() const = 0;
  virtual RasterDataFormat GetRasterDataFormat() const = 0;
  virtual int AddRef() const = 0;
  virtual int Release() const = 0;
  // Lets the format drop planes before a conversion.
  virtual void AdaptBands(const ARasterBand& band, std::vector<ARasterBand>& views,
                          std::vector<ARasterBand>& storage) const = 0;

 protected:
  virtual ~IRasterFormat() = default;
};
