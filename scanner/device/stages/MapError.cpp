#include "scanner/device/stages/KembraStages.h"

#include <cstdint>

std::int16_t MapKembraResult(IKembra::Result result) {
  if (result >= 0) return 0;
  switch (static_cast<std::uint32_t>(result)) {
    case 0x80000002:
      return 2;
    case 0x80000003:
    case 0x80000005:
    case 0x80040001:
    case 0x80040002:
      return 22;
    case 0x80040003:
      return 3;
    case 0x80040004:
      return 4;
    case 0x80040005:
      return 6;
    case 0x80040006:
      return 9;
    case 0x80040007:
      return 7;
    case 0x80040008:
      return 24;
    case 0x80040009:
      return 1;
    case 0x8004000A:
      return 12;
    case 0x8004000B:
      return 5;
    case 0x8004000C:
      return 10;
    case 0x8004000E:
      return 26;
    case 0x8004000F:
      return 27;
    case 0x80040010:
      return 28;
    case 0x80040011:
      return 29;
    case 0x80040012:
      return 30;
    case 0x80040013:
      return 33;
    case 0x80040014:
      return 34;
    case 0x80040015:
      return 35;
    case 0x80040016:
      return 36;
    case 0x80040017:
      return 37;
    case 0x80040018:
      return 38;
    case 0x80040019:
      return 39;
    case 0x8004001A:
      return 40;
    default:
      return 25;
  }
}
