#pragma once
// A device error (a TERR_ code) as one of the driver's results; the table
// is docs/scanner-errors.md. Three errors depend on the device and the
// scan: calibration (7) on whether the scan uses the adapter, a jam (100)
// on where the feeder-detail interface says the paper stuck, an empty
// feeder (101) on whether the scanner is scroll-fed.

#include "scanner/abi/ScannerDriverABI.h"

#include <cstdint>

namespace orv::scandevice {

struct ZorlaErrorContext {
  bool scanUsesAdapter = false;
  bool scrollFed = false;
  const IFeederDetail* feederDetail = nullptr;  // null: absent
  std::uint32_t session = 0;
};

std::int32_t MapZorlaError(std::uint32_t deviceError, const ZorlaErrorContext& context);

}  // namespace orv::scandevice
