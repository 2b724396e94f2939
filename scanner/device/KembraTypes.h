#pragma once
// The driver object's records: geometry, scan properties, image type,
// lamp and compression values, as the driver object exchanges them with
// its stages and the driver log prints them. Standard headers alone.

#include <cstdint>

// The scan area and resolutions; extents and origins in 1/300 inch,
// resolutions in dots per inch.
struct _GEOM_CONTROL {
  static constexpr int kResListPlaces = 25;

  std::int32_t originX;
  std::int32_t originY;
  std::int32_t extentX;
  std::int32_t extentY;
  std::int32_t maxExtentX;
  std::int32_t maxExtentY;
  std::int32_t width;
  std::int32_t height;
  std::int32_t resX;
  std::int32_t resY;
  std::int32_t minResX;
  std::int32_t maxResX;
  std::int32_t minResY;
  std::int32_t maxResY;
  std::uint8_t mirrorX;
  // Resolution pairs k: xResList[k], yResList[k]; both sizes are the same.
  std::int32_t xResListSize;
  std::int32_t xResList[kResListPlaces];
  std::int32_t yResListSize;
  std::int32_t yResList[kResListPlaces];
  std::uint8_t canScaleAboveOptical;
};

// A scan's properties; each newer record extends the older one.
struct _SCAN_PROPS {
  std::uint8_t lowResPreview;
  std::uint8_t useXPA;
  std::uint8_t useADF;
  std::uint8_t photoNegative;
  std::uint8_t deepPixel;
};
struct _SCAN_PROPS_2 : _SCAN_PROPS {
  std::uint8_t duplex;
};
struct _SCAN_PROPS_3 : _SCAN_PROPS_2 {
  std::uint16_t XPATemplate;
};
struct _SCAN_PROPS_4 : _SCAN_PROPS_3 {
  std::uint16_t XPATemplateType;
  std::uint8_t useHW_DS;
  std::uint8_t use6Color;
  std::uint8_t useGreySensor;
};

// The image type exchanged with the image-type stage.
enum : std::int32_t {
  kColorChannelRGB = 0,
  kColorChannelGreyRed = 2,
  kColorChannelGreyGreen = 3,
  kColorChannelGreyBlue = 4,
  kColorChannelGrey = 5,
  kColorChannelRGBi = 6,
  kColorChannelGreyi = 7,
};
struct _IMAGE_TYPE {
  std::int32_t colorChannel;
  std::uint32_t bitsPerChannel;
  std::int32_t ditherThreshold;  // 0: none
};

enum CURRENT_LAMP : std::int32_t { kLampNone = 0, kLampFlatbed = 1, kLampXPA = 2 };
enum COMPRESSION_TYPE : std::int32_t {
  kCompressNone = 1,
  kCompressYCC = 2,
  kCompressJPG = 4,
};
enum COMPRESSION_LONGEVITY : std::int32_t {};
