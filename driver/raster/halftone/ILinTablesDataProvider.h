#pragma once
// Linearisation curves of the connected printer, per dye of the halftoning
// framework (TOrvDye, 0 to 14): 12-bit entries in host byte order.

#include <cstdint>

#include "platform/calvane/Calvane.h"

class ILinTablesDataProvider {
 public:
  // Null (and size 0) for a dye without a curve; valid as long as the
  // provider.
  virtual const uint16_t* GetCurveDataForDye(TOrvDye dye) const = 0;
  virtual uint16_t GetCurveSizeForDye(TOrvDye dye) const = 0;
  virtual uint16_t GetCalibrationValueForDye(TOrvDye dye) const = 0;
  virtual ~ILinTablesDataProvider() = default;
};
