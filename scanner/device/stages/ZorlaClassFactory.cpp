#include "scanner/device/stages/MacKembra.h"

#include "scanner/abi/ScannerProductIds.h"
#include "scanner/device/stages/TScannerModelKembra.h"
#include "scanner/services/PlugInLoaders.h"
#include "scanner/services/ScannerAccess.h"

#include <cstring>
#include <new>

namespace {

// Widens 8-bit text byte by byte, as the text layer does, cut to fit
// `size` wide characters with the terminator.
template <std::size_t size>
void Widen(wchar_t (&out)[size], const char* text, std::size_t limit) {
  std::size_t i = 0;
  for (; i + 1 < size && i < limit && text[i] != '\0'; ++i)
    out[i] = static_cast<wchar_t>(static_cast<signed char>(text[i]));
  out[i] = L'\0';
}

template <std::size_t size>
void Copy(wchar_t (&out)[size], const wchar_t* text) {
  std::size_t i = 0;
  for (; i + 1 < size && text[i] != L'\0'; ++i) out[i] = text[i];
  out[i] = L'\0';
}

void SetProductId(Zorla::_SCAN_DEV_INFO& device, std::uint32_t productId) {
  std::memset(device.deviceIdentifier, 0, sizeof device.deviceIdentifier);
  std::memcpy(device.deviceIdentifier, &productId, sizeof productId);
}

// The all-in-one device the discovery plug-in names, as a device record.
bool FindAllInOne(Zorla::_SCAN_DEV_INFO& device) {
  DeviceID found{};
  if (CAiOZorlaDevice().GetAiOZorlaDevice(&found) != 1) return false;
  device = Zorla::_SCAN_DEV_INFO{};
  Widen(device.deviceDescription, found.modelName, sizeof found.modelName);
  Widen(device.deviceFamily, found.deviceURI, sizeof found.deviceURI);
  device.deviceKind = 6;
  SetProductId(device, MacKembra::AllInOneProductId());
  Copy(device.model, L"AiODevice");
  return true;
}

// The board member the factory reads the device choice through and puts
// the device used with.
class FactoryMember : public cCollaborator {
 public:
  using cCollaborator::cCollaborator;
};

}  // namespace

std::int32_t MacKembra::FindFirstScanner(Zorla::_SCAN_DEV_INFO& device) {
  PrefRec definition{};
  bool found = false;
  const std::uint16_t productId = ScannerUtils::FindFirstScannerOnBus(&definition, &found);
  if (productId == 0) return -1;
  device = Zorla::_SCAN_DEV_INFO{};
  SetProductId(device, productId);
  device.deviceKind = 6;
  Widen(device.deviceDescription, definition.modelName, sizeof definition.modelName);
  Copy(device.deviceFamily, L"Scanvela");
  Widen(device.model, definition.modelNumber, sizeof definition.modelNumber);
  return 0;
}

std::uint16_t MacKembra::AllInOneProductId() {
  for (const OrvScannerProduct& product : kOrvScannerProducts)
    if (product.allInOne != 0) return product.productId;
  return 0;
}

Tsource* MacKembra::MakeScanModel(cCollabMap* board, char*) {
  FactoryMember member(board);
  Zorla::_SCAN_DEV_INFO usb{}, allInOne{};
  const bool haveUsb = FindFirstScanner(usb) == 0;
  const bool haveAllInOne = FindAllInOne(allInOne);
  COLLAB_VALUE choice = haveUsb ? 1 : haveAllInOne ? 2 : 0;
  if (haveUsb && haveAllInOne) {
    choice = member.CoGetValue(kIMchooseDevice);
    // Anything but a device the user can have chosen is no device.
    if (choice != 1 && choice != 2) choice = 0;
  }
  if (choice == 0) return nullptr;
  member.CoPutValue(kIMdeviceUsed, choice);
  return new (std::nothrow) TScannerModelKembra(board, choice == 1 ? usb : allInOne);
}
