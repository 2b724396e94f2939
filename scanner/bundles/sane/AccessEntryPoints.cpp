// The SANE scanner-access bundle orvAccess: whether the SANE device is
// there (README.md).

#include <sane/sane.h>

#include <cstdint>
#include <string>

#include "scanner/abi/ScannerProductIds.h"
#include "scanner/bundles/sane/SaneDevice.h"

extern "C" {

// Non-zero for the SANE product id when the SANE device opens, or answers
// that it is busy (the driver bundle of this process may hold it). SANE is
// left initialised: sane_exit would end the driver bundle's SANE in the
// same process, and a later sane_init takes up what is there.
std::int32_t orvUSBFindScanner(std::uint16_t productId) {
  if (productId != ORV_SANE_PRODUCT_ID) return 0;
  SANE_Int version = 0;
  if (sane_init(&version, nullptr) != SANE_STATUS_GOOD) return 0;
  const std::string name = orv_sane::ChooseDevice();
  if (name.empty()) return 0;
  SANE_Handle handle = nullptr;
  const SANE_Status status = sane_open(name.c_str(), &handle);
  if (status == SANE_STATUS_GOOD && handle != nullptr) sane_close(handle);
  return status == SANE_STATUS_GOOD || status == SANE_STATUS_DEVICE_BUSY ? 1 : 0;
}
}
