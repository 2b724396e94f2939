// The device record the device finders fill and the source stage keeps
// (docs/scanner-driver-abi.md): an in-memory record, never passed to a
// bundle or written to a file.
#pragma once

#include <cstdint>

namespace Zorla {

static_assert(sizeof(wchar_t) == 4, "the device record's wide text is 32-bit");

struct _SCAN_DEV_INFO {
  // The definition's model name (USB scanner) or the device's (all-in-one).
  wchar_t deviceDescription[256];
  // "Scanvela" (USB scanner) or the device URI (all-in-one): the name the
  // driver object opens the device with.
  wchar_t deviceFamily[256];
  // 6 for both kinds of device.
  std::uint16_t deviceKind;
  // A GUID whose first 32-bit word holds the USB product id, the other bytes
  // 0.
  std::uint8_t deviceIdentifier[16];
  // The definition's model number (USB scanner) or "AiODevice".
  wchar_t model[16];
  // Left empty by both finders.
  wchar_t deviceName[256];
};

}  // namespace Zorla
