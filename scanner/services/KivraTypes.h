// Value types of the engine interface that the application services keep:
// the colour value shared between tool panels and the kind of device that
// started the application. The engine controller includes this header; it
// never declares them again.
#pragma once

#include <cstdint>

// Red, green and blue on a 16-bit scale (0 ... 65535), each in 32 bits.
struct KV_COLOR_VAL {
  std::int32_t red;
  std::int32_t green;
  std::int32_t blue;
};

// Which kind of device started the application (or answered the engine's
// device question).
enum DEVICE_TYPE : std::int32_t {
  DEVICE_TYPE_NONE = 0,
  DEVICE_TYPE_SCANNER = 1,  // a stand-alone USB scanner
  DEVICE_TYPE_ALL_IN_ONE = 2,
};
